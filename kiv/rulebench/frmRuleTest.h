#pragma once
// The rule test bench window that the editor's "Test..." button opens: the administrator enters
// a record ID and runs the rule of the editor's form as typed ("Run"), or every rule the panel
// would run ("Test all rules"). It shows the alerts the panel would show, as inert alert items,
// every row the rule produced with why rows were dropped, the time taken, and errors and
// warnings. Runs are always rolled back; nothing is popped up, copied, acted on or beeped.
#include <QString>
#include <functional>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rulebench/RuleBench.h"
#include "platform/ActiveControl.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace plat::db {
class Connection;
}

namespace kivdetail {
class ctlAlertDetail;
}

namespace kiv {

struct EditorForm;

class KIV_EXPORT frmRuleTest : public plat::ActiveControl {
    Q_OBJECT
  public:
    // The rule to test, read from the editor's form at each run.
    using DraftSource = std::function<RuleDraft()>;
    // The connection to run on: open, or null when there is none.
    using ConnectionSource = std::function<plat::db::Connection*()>;

    // A window of `owner` (it dumps as the owner's element "frmRuleTest").
    frmRuleTest(QWidget* owner, DraftSource draft, ConnectionSource connection);

    // The bench of `editor`, created on first use, shown with `recordId` offered.
    static frmRuleTest* openFor(QWidget& editor, const EditorForm& form, const QString& recordId);
    // The rule of the editor's form as it stands.
    static RuleDraft draftOf(const EditorForm& form);

    // Shows the window with `recordId` in the record box; runs are for user `authId`.
    void open(const QString& recordId, const QString& authId);

    void cmdRun_Click();
    void cmdRunAll_Click();

    // Elements, for tests.
    QLineEdit* recordBox() const { return txtRecordId_; }
    QTableWidget* rowGrid() const { return grdRows_; }
    QPlainTextEdit* messages() const { return txtMessages_; }
    QLabel* elapsedLabel() const { return lblElapsed_; }
    QLabel* pageLabel() const { return lblPage_; }
    const std::vector<kivdetail::ctlAlertDetail*>& previews() const { return detPreview_; }

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildForm();
    // The connection, or null after telling so in the messages.
    plat::db::Connection* connection();
    void showAlerts(const std::vector<kivdetail::AlertOutput>& alerts, const QString& pageText);
    void showRows(const std::vector<RowTrace>& rows);
    void showTimings(const std::vector<RuleTiming>& timings);
    void showMessages(const QStringList& errors, const QStringList& warnings);

    DraftSource draft_;
    ConnectionSource connection_;
    QString authId_;

    QLineEdit* txtRecordId_ = nullptr;
    QPushButton* cmdRun_ = nullptr;
    QPushButton* cmdRunAll_ = nullptr;
    QLabel* lblPage_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
    std::vector<kivdetail::ctlAlertDetail*> detPreview_;
    QTableWidget* grdRows_ = nullptr;
    QLabel* lblElapsed_ = nullptr;
    QPlainTextEdit* txtMessages_ = nullptr;
};

}  // namespace kiv
