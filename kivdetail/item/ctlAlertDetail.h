#pragma once
// The control that shows one alert: icon, keyword, clipboard and action buttons, a context
// menu and a zoom view. The panel fills it with SetAll or property by property and calls its
// members directly or by name.
//
// The item's work lives in files by job: this class's file builds the form, fills and clears it
// and holds the properties; ItemLook (colours and the default icon), ItemDispatch (members by
// name), ItemMenu (context menu and zoom view), ItemMouse (where a click goes),
// DetailWindowHook (the hook on the item's surface) and ItemActions (automation, clipboard,
// actions).
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "kivdetail/KIVDetailExport.h"
#include "kivdetail/item/AlertOutput.h"
#include "kivdetail/item/ItemDisplay.h"
#include "platform/ActiveControl.h"

class QEvent;
class QPushButton;

namespace kivdetail {

class ctlAlertDetail;
bool DetailWindowProc(ctlAlertDetail* item, QObject* window, QEvent* event);

class KIVDETAIL_EXPORT ctlAlertDetail : public plat::ActiveControl {
    Q_OBJECT
    // The alert's properties as Qt sees them. A setter that leaves the stored value as it was
    // returns early and signals nothing; the item's own display and its accessible names follow
    // the change signals.
    Q_PROPERTY(int Seqn READ Seqn WRITE setSeqn)
    Q_PROPERTY(bool Visible READ Visible WRITE setItemVisible NOTIFY itemVisibleChanged)
    Q_PROPERTY(short Icon READ Icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString Keyword READ Keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText NOTIFY toolTipTextChanged)
    Q_PROPERTY(QString TitleText READ TitleText WRITE setTitleText)
    Q_PROPERTY(QString AlertType READ AlertType WRITE setAlertType)
    Q_PROPERTY(QString KeyValue READ KeyValue WRITE setKeyValue)
    Q_PROPERTY(QString Description READ Description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(short Rank READ Rank WRITE setRank)
    Q_PROPERTY(
        QString ClipboardText READ ClipboardText WRITE setClipboardText NOTIFY clipboardTextChanged)
    Q_PROPERTY(QString ClipboardDescription READ ClipboardDescription WRITE setClipboardDescription
                   NOTIFY clipboardDescriptionChanged)
    Q_PROPERTY(QString ActionText READ ActionText WRITE setActionText NOTIFY actionTextChanged)
    Q_PROPERTY(QString ActionDescription READ ActionDescription WRITE setActionDescription NOTIFY
                   actionDescriptionChanged)
    Q_PROPERTY(QString ActionType READ ActionType WRITE setActionType)
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE setAutoPopup)
    Q_PROPERTY(bool AutoClipboard READ AutoClipboard WRITE setAutoClipboard)
    Q_PROPERTY(bool AutoAction READ AutoAction WRITE setAutoAction)
    Q_PROPERTY(bool PlaySound READ PlaySound WRITE setPlaySound)

  public:
    explicit ctlAlertDetail(QWidget* parent = nullptr);
    ~ctlAlertDetail() override;
    ctlAlertDetail(const ctlAlertDetail&) = delete;
    ctlAlertDetail& operator=(const ctlAlertDetail&) = delete;

    // Empties the item; ActionType, PlaySound and ImisUser keep their values.
    void ClearAll();
    // Fills the item from the record (copied; the caller keeps it) and shows it.
    void SetAll(const AlertOutput& aoOutput);
    // Copies, pops up, acts and beeps, each as the alert's flags ask.
    void PerformAutomation();

    std::int32_t Seqn() const;
    void setSeqn(std::int32_t value);
    // The item's own Visible property: shows or hides its four elements. The widget itself is
    // shown or hidden by its container through QWidget::setVisible, as before. Applied on every
    // call, since the button rule may have hidden a button meanwhile; signals only a change.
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
    // Stores the trimmed text; the clipboard button follows the button rule on every call
    // (Visible may have shown it meanwhile). Raises a RuntimeError of its own wording when
    // storing fails.
    void setClipboardText(const QString& value);
    QString ClipboardDescription() const;
    void setClipboardDescription(const QString& value);
    QString ActionText() const;
    // As setClipboardText, for the action button.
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

    // While the display is held (holds are counted), the setters store, signal and name the
    // elements as always, but the four elements keep what they show and the item takes no
    // clicks or keys; the last release shows what the stored values ask for, changing only what
    // differs (an item emptied and filled again with the same alert is not redrawn).
    void holdDisplay();
    void releaseDisplay();
    bool displayHeld() const;
    // Holds the display for its lifetime.
    class DisplayHold {
      public:
        explicit DisplayHold(ctlAlertDetail& item) : item_(item) { item_.holdDisplay(); }
        ~DisplayHold() { item_.releaseDisplay(); }
        DisplayHold(const DisplayHold&) = delete;
        DisplayHold& operator=(const DisplayHold&) = delete;

      private:
        ctlAlertDetail& item_;
    };

    // The stored values of the alert's properties, as the setters left them.
    const AlertOutput& values() const;
    // The action and the clipboard button, in this order (the panel's arrow keys reach them).
    std::vector<QWidget*> buttons() const;

    // Late binding: the members above by their names ("SetAll" takes no record by name; a
    // container passes records through the typed call).
    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
    QStringList propertyNames() const override;

  signals:
    void itemVisibleChanged(bool visible);
    void iconChanged(short icon);
    void keywordChanged(const QString& keyword);
    void toolTipTextChanged(const QString& text);
    void descriptionChanged(const QString& description);
    void clipboardTextChanged(const QString& text);
    void clipboardDescriptionChanged(const QString& description);
    void actionTextChanged(const QString& text);
    void actionDescriptionChanged(const QString& description);

  protected:
    // The elements' own mouse handlers (ItemMouse.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Private;
    friend bool DetailWindowProc(ctlAlertDetail* item, QObject* window, QEvent* event);

    void buildForm();
    void followChanges();
    void applyButtonRule(ItemDisplay::Element button, bool hasText);
    // True for a click or a key that the item ignores while its display is held.
    bool ignoresWhileHeld(const QEvent* event) const;
    void nameButtons();

    // Context menu and zoom view (ItemMenu.cpp).
    void ShowPopupMenu();
    void ZoomDetails();
    // The window hook (DetailWindowHook.cpp).
    void HookWindow();
    void UnhookWindow();
    bool WindowProc(QObject* window, QEvent* event);
    // Clipboard and actions (ItemActions.cpp; the actions themselves are LaunchAction,
    // SqlAction and TaskCentreAction).
    void CopyToClipboard();
    void PerformAction();

    std::unique_ptr<Private> d_;
};

}  // namespace kivdetail
