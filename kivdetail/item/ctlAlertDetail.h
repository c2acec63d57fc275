#pragma once
// The control that shows one alert: icon, keyword, clipboard and action buttons, a context
// menu and a zoom view. The panel fills it with SetAll or property by property and calls its
// members directly or by name.
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "kivdetail/KIVDetailExport.h"
#include "kivdetail/item/AlertOutput.h"
#include "platform/ActiveControl.h"

class QEvent;
class QLabel;
class QPushButton;

namespace kivdetail {

class DetailWindowHook;

class KIVDETAIL_EXPORT ctlAlertDetail : public plat::ActiveControl {
    Q_OBJECT
  public:
    explicit ctlAlertDetail(QWidget* parent = nullptr);
    ~ctlAlertDetail() override;

    // Empties the item; ActionType, PlaySound and ImisUser keep their values.
    void ClearAll();
    // Fills the item from the record (copied; the caller keeps it) and shows it.
    void SetAll(const AlertOutput& aoOutput);
    // Copies, pops up, acts and beeps, each as the alert's flags ask.
    void PerformAutomation();

    std::int32_t Seqn() const;
    void setSeqn(std::int32_t value);
    // The item's own Visible property: shows or hides its four elements. The widget itself is
    // shown or hidden by its container through QWidget::setVisible, as before.
    bool Visible() const;
    void setItemVisible(bool value);
    // Write only: the picture of the icon box.
    void setKIVImage(const QPixmap& picture);
    std::int16_t Icon() const;
    void setIcon(std::int16_t value);
    QString Keyword() const;
    void setKeyword(const QString& value);
    QString ToolTipText() const;
    void setToolTipText(const QString& value);
    QString TitleText() const;
    void setTitleText(const QString& value);
    QString AlertType() const;
    void setAlertType(const QString& value);
    QString KeyValue() const;
    void setKeyValue(const QString& value);
    QString Description() const;
    void setDescription(const QString& value);
    std::int16_t Rank() const;
    void setRank(std::int16_t value);
    QString ClipboardText() const;
    // Raises a RuntimeError of its own wording when storing fails.
    void setClipboardText(const QString& value);
    QString ClipboardDescription() const;
    void setClipboardDescription(const QString& value);
    QString ActionText() const;
    void setActionText(const QString& value);
    QString ActionDescription() const;
    void setActionDescription(const QString& value);
    QString ActionType() const;
    void setActionType(const QString& value);
    bool AutoPopup() const;
    void setAutoPopup(bool value);
    bool AutoClipboard() const;
    void setAutoClipboard(bool value);
    bool AutoAction() const;
    void setAutoAction(bool value);
    bool PlaySound() const;
    void setPlaySound(bool value);
    // Write only.
    void setImisUser(const QString& value);
    std::int16_t Test();

    // The stored values of the alert's properties, as the setters left them.
    const AlertOutput& values() const { return record_; }

    // Late binding: the members above by their names ("SetAll" takes no record by name; a
    // container passes records through the typed call).
    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
    QStringList propertyNames() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend bool DetailWindowProc(ctlAlertDetail* item, QObject* window, QEvent* event);

    void buildForm();
    void applyButtonRule(QPushButton* button, bool hasText);

    // Display and interaction.
    void ShowPopupMenu();
    void ZoomDetails();
    void HookWindow();
    void UnhookWindow();
    bool WindowProc(QObject* window, QEvent* event);

    // Clipboard and actions (the actions themselves are LaunchAction, SqlAction and
    // TaskCentreAction).
    void CopyToClipboard();
    void PerformAction();

    // Stored values: the alert's fields (sLogText unused) and the item's own visibility.
    AlertOutput record_;
    bool bVisible_ = false;

    // Form elements (owned by the widget tree).
    QPushButton* cmdAction_ = nullptr;
    QPushButton* cmdClip_ = nullptr;
    QLabel* picAlert_ = nullptr;
    QLabel* lblKeyword_ = nullptr;

    // Window hook: the hooked window and the hook in place (null while unhooked).
    QWidget* hookedWindow_ = nullptr;
    std::unique_ptr<DetailWindowHook> previousProc_;
};

}  // namespace kivdetail
