#pragma once
// The rule editor: lists the alert definitions of the database on the left and shows one of
// them in a form on the right, where an administrator holding the access keyword "KIVEdit"
// writes, changes, creates and deletes them. It starts at its design size and grows with the
// window it stands in (never below that size).
#include <QString>
#include <memory>

#include "kiv/KIVExport.h"
#include "platform/XtenderControl.h"

namespace kiv {

struct EditorForm;
struct RuleDraft;

class KIV_EXPORT ctlEditKIV : public plat::XtenderControl {
    Q_OBJECT
  public:
    // What start-up left: Created until XtenderInit runs; Ready when connected and admitted;
    // Closed after a failed connection or a refused user (the editor waits for the host to
    // close it, with its list and form disabled, and does no database work).
    enum class State { Created, Starting, Ready, Closed };

    // The columns of the definition list.
    enum Column { ColFixed = 0, ColSeqn, ColAlertName, ColDescription, ColEnabled, ColRuleGroup };
    static constexpr int kColumns = 6;

    explicit ctlEditKIV(QWidget* parent = nullptr);
    ~ctlEditKIV() override;

    // Host protocol: start-up, and notices, which the editor ignores.
    void XtenderInit() override;
    void NotifyListener(const QString& noticeName, const QString& arg1, const QString& arg2,
                        const QString& arg3, const QString& arg4) override;

    State state() const { return state_; }
    EditorForm& form() const { return *form_; }

    // Refills the list from the database; the form stays. Raises "ctlEditKIV component failure"
    // with its own name as source when a step fails (rows filled until then stay).
    void PopulateGrid();
    // Loads the definition of the selected list row into the form, or empties the form when
    // no data row with a number is selected or the definition is gone. Reports its own errors.
    void PopulateData();
    // Empties the form for a new definition ("Enable" selected, type "SQL"). Raises like
    // PopulateGrid.
    void ClearInputFields();

    // What the list and the buttons do; nothing unless the editor is ready.
    void grdKIVResults_Click();
    void cmdSave_Click();
    void cmdNew_Click();
    void cmdDelete_Click();
    void cmdCancel_Click();
    // Opens the rule test bench with the host's current record.
    void cmdTest_Click();
    // The rule of the form as it stands, as the test bench runs it.
    RuleDraft draft() const;

  protected:
    // The form follows the control's size (see EditorForm::arrange).
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SharedInitialize();
    // Whether the user of `sAuthID` holds the access keyword.
    bool IsAdmitted();

    std::unique_ptr<EditorForm> form_;
    State state_ = State::Created;
};

}  // namespace kiv
