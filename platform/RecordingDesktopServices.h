#pragma once
// Desktop services that never show anything: every call is recorded in order, message boxes
// and menus are answered from a script, shell opens return scripted results. Used by tests and
// by the host's script mode.
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "DesktopServices.h"
#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT RecordingDesktopServices : public DesktopServices {
  public:
    struct Event {
        enum class Kind { MessageBox, PopupMenu, ClipboardClear, ClipboardSet, Beep, ShellOpen };
        explicit Event(Kind k) : kind(k) {}
        Kind kind;
        // MessageBox
        QString text;  // also the clipboard text
        QString title;
        MsgButtons buttons = MsgButtons::OK;
        MsgIcon icon = MsgIcon::None;
        MsgAnswer answer = MsgAnswer::OK;
        // MessageBox and PopupMenu: the window the box or menu belongs to (BoxOwner), if any
        QWidget* owner = nullptr;
        // PopupMenu
        std::vector<MenuEntry> entries;
        std::optional<QString> choice;
        // ShellOpen
        QString operation, file, parameters, directory;
        int show = 0;
        long result = 0;
    };

    // Installs itself on construction and restores the previous services on destruction.
    RecordingDesktopServices();
    ~RecordingDesktopServices() override;

    // Script: the next box gets this answer (unanswered boxes take their default button: OK, or
    // Yes for Yes/No); the next menu picks the entry with this caption (else it is dismissed);
    // the next shell open returns this result (else `defaultShellResult`).
    void answerNext(MsgAnswer answer) { answers_.push_back(answer); }
    void chooseNext(const QString& caption) { menuChoices_.push_back(caption); }
    void shellResultNext(long result) { shellResults_.push_back(result); }
    void setDefaultShellResult(long result) { defaultShellResult_ = result; }
    // When set, shell opens without a scripted result really open through this (the host's
    // `--open`) and the recorded result is its result.
    using ShellOpener =
        std::function<long(const QString& operation, const QString& file, const QString& parameters,
                           const QString& directory, int showMode)>;
    void setShellOpener(ShellOpener opener) { shellOpener_ = std::move(opener); }
    // When set, clipboard calls raise this error.
    void failClipboard(std::optional<long> errorNumber) { clipboardError_ = errorNumber; }
    // Called for each event as it is recorded (the host's script mode streams them).
    void setListener(std::function<void(const Event&)> listener) {
        listener_ = std::move(listener);
    }
    // Called on each processEvents, after Qt's pending events ran (tests use it to nest work).
    void setProcessEventsHook(std::function<void()> hook) { processHook_ = std::move(hook); }

    const std::vector<Event>& events() const { return events_; }
    std::vector<Event> messageBoxes() const;
    // Texts of the recorded message boxes, in order.
    std::vector<QString> messageTexts() const;
    QString clipboardText() const { return clipboard_; }
    int processEventsCount() const { return processEventsCount_; }
    // How many busy cursors are shown now, and how many were shown in all.
    int busyCursorDepth() const { return busyDepth_; }
    int busyCursorCount() const { return busyCount_; }
    void clear();

    MsgAnswer messageBox(const QString& text, const QString& title, MsgButtons buttons,
                         MsgIcon icon) override;
    int popupMenu(const std::vector<MenuEntry>& entries) override;
    void clipboardClear() override;
    void clipboardSetText(const QString& text) override;
    void beep() override;
    long shellOpen(const QString& operation, const QString& file, const QString& parameters,
                   const QString& directory, int showMode) override;
    void processEvents() override;
    QWidget* desktopWindow() override { return nullptr; }
    void setBusyCursor(bool busy) override;

    static QString buttonsName(MsgButtons b);
    static QString iconName(MsgIcon i);
    static QString answerName(MsgAnswer a);

  private:
    void record(Event e);

    DesktopServices* previous_ = nullptr;
    std::vector<Event> events_;
    std::deque<MsgAnswer> answers_;
    std::deque<QString> menuChoices_;
    std::deque<long> shellResults_;
    long defaultShellResult_ = 42;
    ShellOpener shellOpener_;
    std::optional<long> clipboardError_;
    QString clipboard_;
    int processEventsCount_ = 0;
    int busyDepth_ = 0;
    int busyCount_ = 0;
    std::function<void(const Event&)> listener_;
    std::function<void()> processHook_;
};

}  // namespace plat
