#pragma once
// The rule test bench window that the editor's "Test..." button opens: the administrator enters
// a record ID and runs the rule of the editor's form as typed ("Run"), or every rule the panel
// would run ("Test all rules"). It shows the alerts the panel would show, as inert alert items,
// every row the rule produced with why rows were dropped, the time taken, and errors and
// warnings. Runs are always rolled back; nothing is popped up, copied, acted on or beeped.
// A run goes on under the panel's watch: the busy cursor, the windows kept drawn, and Escape,
// the Stop button or the administrator's time limit cancelling the running statement.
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

class KIV_EXPORT frmRuleTest : public plat::ActiveControl {
    Q_OBJECT
  public:
    // The rule to test, read from the editor's form at each run.
    using DraftSource = std::function<RuleDraft()>;
    // The connection to run on: open, or null when there is none.
    using ConnectionSource = std::function<plat::db::Connection*()>;
    // The time limit of a rule's statement in seconds (0: none), read at each run.
    using TimeLimitSource = std::function<int()>;

    // A window of `owner` (it dumps as the owner's element "frmRuleTest"). Without a time
    // limit source, statements run without a limit.
    frmRuleTest(QWidget* owner, DraftSource draft, ConnectionSource connection,
                TimeLimitSource timeLimit = {});

    // The bench of `owner` (the editor), created on first use, on the shared connection with
    // the administrator's time limit, shown with `recordId` offered; `draft` gives the rule
    // to test.
    static frmRuleTest* openFor(QWidget& owner, DraftSource draft, const QString& recordId);

    // Shows the window with `recordId` in the record box; runs are for user `authId`.
    void open(const QString& recordId, const QString& authId);

    void cmdRun_Click();
    void cmdRunAll_Click();
    // Whether a run is going on (Stop is enabled then, Run and Test all rules are not).
    bool running() const { return running_; }

    // Elements, for tests.
    QLineEdit* recordBox() const { return txtRecordId_; }
    QTableWidget* rowGrid() const { return grdRows_; }
    QPushButton* stopButton() const { return cmdStop_; }
    QPlainTextEdit* messages() const { return txtMessages_; }
    QLabel* elapsedLabel() const { return lblElapsed_; }
    QLabel* placeholdersLabel() const { return lblPlaceholders_; }
    QLabel* pageLabel() const { return lblPage_; }
    const std::vector<kivdetail::ctlAlertDetail*>& previews() const { return detPreview_; }

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Running;
    void buildForm();
    // The connection, or null after telling so in the messages.
    plat::db::Connection* connection();
    void showAlerts(const std::vector<kivdetail::AlertOutput>& alerts, const QString& pageText);
    void showRows(const std::vector<RowTrace>& rows);
    void showTimings(const std::vector<RuleTiming>& timings);
    void showMessages(const QStringList& errors, const QStringList& warnings);
    void showPlaceholders(const QStringList& placeholders);

    DraftSource draft_;
    ConnectionSource connection_;
    TimeLimitSource timeLimit_;
    QString authId_;
    bool running_ = false;

    QLineEdit* txtRecordId_ = nullptr;
    QPushButton* cmdRun_ = nullptr;
    QPushButton* cmdRunAll_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QLabel* lblPage_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
    std::vector<kivdetail::ctlAlertDetail*> detPreview_;
    QTableWidget* grdRows_ = nullptr;
    QLabel* lblElapsed_ = nullptr;
    QLabel* lblPlaceholders_ = nullptr;
    QPlainTextEdit* txtMessages_ = nullptr;
};

}  // namespace kiv
