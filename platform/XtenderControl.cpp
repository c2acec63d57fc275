/*
 * Carries calls and events between a control and its host. Late-bound calls come in through
 * invoke, which matches a name to a virtual method. Events go out through raiseEvent, which hands
 * the sink a number and a list of arguments by reference, so the host can answer by writing into
 * that list.
 */
#include "XtenderControl.h"

#include "DesktopServices.h"

namespace plat {

HostEventSink::~HostEventSink() = default;

XtenderControl::XtenderControl(QWidget* parent) : ActiveControl(parent) {}

XtenderControl::~XtenderControl() = default;

void XtenderControl::NotifyListener(const QString&, const QString&, const QString&, const QString&,
                                    const QString&) {}

// Names match in any letter case, but the argument count must fit too: a known name with a wrong
// count, like a property put, ends in the not-supported error.
Value XtenderControl::invoke(const QString& name, std::vector<Value>& args, CallKind kind) {
    auto is = [&](const char* n) {
        return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
    };
    if (kind != CallKind::PropertyPut) {
        // What the host starts here shows its boxes on the control's window.
        const BoxOwner owner(this);
        if (is("XtenderInit") && args.empty()) {
            XtenderInit();
            return {};
        }
        if (is("Test") && args.empty()) return Value(static_cast<int>(Test()));
        if (is("NotifyListener") && offersNotifyListener() && args.size() <= 5) {
            QString a[5];
            // Missing arguments stay empty and NULL becomes empty text, so a call with two
            // arguments fills a[0] and a[1] only.
            for (size_t i = 0; i < args.size(); ++i) a[i] = args[i].textOrEmpty();
            NotifyListener(a[0], a[1], a[2], a[3], a[4]);
            return {};
        }
    }
    throw RuntimeError::notSupported();
}

void XtenderControl::raiseEvent(XtenderEvent id, std::vector<Value>& args) {
    // The sink is not owned and must stay alive while set; without one the event is dropped.
    if (sink_) sink_->controlEvent(*this, static_cast<int>(id), args);
}

QString XtenderControl::raiseGetValue(const QString& fieldName) {
    std::vector<Value> args{fieldName, QString()};
    raiseEvent(XtenderEvent::GetValue, args);
    // Reads slot 1 after the event returns; a NULL written there gives empty text.
    return args[1].textOrEmpty();
}

void XtenderControl::raiseSetValue(const QString& fieldName, const QString& value) {
    std::vector<Value> args{fieldName, value};
    raiseEvent(XtenderEvent::SetValue, args);
}

void XtenderControl::raiseNotify(const QString& noticeName, const QString& arg1,
                                 const QString& arg2, const QString& arg3, const QString& arg4) {
    std::vector<Value> args{noticeName, arg1, arg2, arg3, arg4};
    raiseEvent(XtenderEvent::Notify, args);
}

void XtenderControl::raiseRegisterForNotice(const QString& noticeName) {
    std::vector<Value> args{noticeName};
    raiseEvent(XtenderEvent::RegisterForNotice, args);
}

void XtenderControl::raiseSetWindowTitle(const QString& title) {
    std::vector<Value> args{title};
    raiseEvent(XtenderEvent::SetWindowTitle, args);
}

void XtenderControl::raiseCloseSelf() {
    std::vector<Value> args;
    raiseEvent(XtenderEvent::CloseSelf, args);
}

}  // namespace plat
