/*
 * Keeps one Hosted entry per created control and answers the events that controls raise through
 * controlEvent. Entries are looked up by the control's address rather than through the QPointer,
 * so an event raised from a control's destructor still finds its entry. Closing by CloseSelf takes
 * two steps: the event only marks the entry and emits closeAsked, and destroyClosed later deletes
 * what is marked, once the control's own code has returned. Marked controls no longer count as
 * current and get no record notices.
 */
#include "ControlHost.h"

#include <QJsonArray>

#include "platform/ControlLibrary.h"
#include "platform/XtenderControl.h"
#include "platform/XtenderEvent.h"

using plat::XtenderEvent;

const QString ControlHost::kNewIdNotice = QStringLiteral("nNewId");

ControlHost::ControlHost(SessionValues& values, EventLog& log) : values_(values), log_(log) {}

ControlHost::~ControlHost() {
    // The host goes away first: controls still open are destroyed without reporting to it.
    for (auto& h : hosted_) {
        if (!h->control) continue;
        if (auto* x = qobject_cast<plat::XtenderControl*>(h->control.data()))
            x->setHostEventSink(nullptr);
        // The sites belong to hosted_, which is freed after this body, so each control's container
        // outlives the control.
        delete h->control.data();
    }
}

plat::ActiveControl* ControlHost::create(const QString& classId, QWidget* parent, QString* error) {
    QString why;
    plat::ActiveControl* control = plat::ControlLibrary::createByClassId(classId, parent, &why);
    if (!control) {
        if (error)
            *error =
                QStringLiteral("cannot create the class ") + classId + QStringLiteral(": ") + why;
        return nullptr;
    }
    auto hosted = std::make_unique<Hosted>();
    hosted->control = control;
    // Taken from an ActiveControl pointer. Lookups must pass that same base pointer, as another
    // base of the object may have a different address; controlEvent casts its source for this
    // reason.
    hosted->identity = control;
    hosted->site = std::make_unique<ControlSite>();
    control->setContainer(hosted->site.get());
    if (auto* x = qobject_cast<plat::XtenderControl*>(control)) x->setHostEventSink(this);
    hosted_.push_back(std::move(hosted));
    return control;
}

plat::ActiveControl* ControlHost::current() const {
    // Newest first: with three controls open and the third marked for closing, the second is
    // returned.
    for (auto it = hosted_.rbegin(); it != hosted_.rend(); ++it)
        if ((*it)->control && !(*it)->closeRequested) return (*it)->control;
    return nullptr;
}

ControlHost::Hosted* ControlHost::find(const void* identity) {
    for (auto& h : hosted_)
        if (h->identity == identity) return h.get();
    return nullptr;
}

const ControlHost::Hosted* ControlHost::find(const void* identity) const {
    for (const auto& h : hosted_)
        if (h->identity == identity) return h.get();
    return nullptr;
}

bool ControlHost::closeRequested(const plat::ActiveControl* control) const {
    const Hosted* h = find(control);
    return h && h->closeRequested;
}

void ControlHost::moveToRecord(const QString& id) {
    // Set before anyone is told, so a control that answers the notice with GetValue already reads
    // the new id.
    values_.set(SessionValues::kCurrentId, id);
    // Copy first: a control may close, or the host create another, while it handles the notice.
    std::vector<QPointer<plat::ActiveControl>> listeners;
    for (const auto& h : hosted_)
        if (h->control && !h->closeRequested && h->notices.contains(kNewIdNotice))
            listeners.push_back(h->control);
    for (const auto& control : listeners) {
        // Null when an earlier listener's handling destroyed this control.
        if (!control) continue;
        control->call(QStringLiteral("NotifyListener"),
                      {kNewIdNotice, QString(), QString(), QString(), QString()});
    }
}

void ControlHost::destroy(plat::ActiveControl* control) {
    Hosted* h = find(control);
    if (!h || !h->control) return;
    // Marked before the delete, so that a CloseSelf raised by the destructor finds the flag set
    // and emits no closeAsked for a control that is already going away.
    h->closeRequested = true;
    delete h->control.data();
    // Drop the bookkeeping only after the destructor, which may still raise CloseSelf.
    for (auto it = hosted_.begin(); it != hosted_.end(); ++it)
        if (it->get() == h) {
            hosted_.erase(it);
            break;
        }
}

void ControlHost::destroyClosed() {
    std::vector<plat::ActiveControl*> closing;
    // Collected first because destroy() erases from hosted_, which would invalidate this loop's
    // iterator.
    for (const auto& h : hosted_)
        if (h->closeRequested && h->control) closing.push_back(h->control);
    for (plat::ActiveControl* control : closing) destroy(control);
}

void ControlHost::controlEvent(plat::XtenderControl& source, int eventId,
                               std::vector<plat::Value>& args) {
    // `source` may be in its destructor: use only its address.
    Hosted* h = find(static_cast<const plat::ActiveControl*>(&source));
    // An argument the control left out reads as an empty string, so short argument lists are
    // accepted.
    auto text = [&](size_t i) { return i < args.size() ? args[i].textOrEmpty() : QString(); };
    // There is no default: an event id not listed here is neither logged nor answered.
    switch (static_cast<XtenderEvent>(eventId)) {
        case XtenderEvent::GetValue: {
            const QString field = text(0);
            const QString value = values_.get(field);
            // The answer goes back through the caller's argument list. The control gets the value
            // itself, while the log gets what values_.shown() makes of it.
            if (args.size() > 1) args[1] = value;
            log_.add(
                {{"event", "GetValue"}, {"field", field}, {"value", values_.shown(field, value)}});
            break;
        }
        case XtenderEvent::SetValue:
            log_.add({{"event", "SetValue"},
                      {"field", text(0)},
                      {"value", values_.shown(text(0), text(1))}});
            break;
        case XtenderEvent::Notify:
            log_.add({{"event", "Notify"},
                      {"notice", text(0)},
                      {"args", QJsonArray{text(1), text(2), text(3), text(4)}}});
            break;
        case XtenderEvent::RegisterForNotice:
            log_.add({{"event", "RegisterForNotice"}, {"notice", text(0)}});
            // Registering the same notice twice keeps one entry.
            if (h && !h->notices.contains(text(0))) h->notices << text(0);
            break;
        case XtenderEvent::SetWindowTitle:
            log_.add({{"event", "SetWindowTitle"}, {"title", text(0)}});
            if (h && h->control) emit windowTitleChanged(h->control, text(0));
            break;
        case XtenderEvent::CloseSelf:
            log_.add({{"event", "CloseSelf"}});
            if (h && !h->closeRequested) {
                // Set before the signal, so a repeated CloseSelf, even one raised while closeAsked
                // is being handled, does not emit it again.
                h->closeRequested = true;
                if (h->control) emit closeAsked(h->control);
            }
            break;
    }
}
