/*
 * Lets a click on a nested label reach the control around it. An event filter sees the mouse
 * button released over the label and calls "Ping" on the container by name, with the label's text
 * as argument, while the dispatch table offers that text as the property "Keyword".
 */
#include "InnerProbe.h"

#include <QEvent>

#include "platform/Dispatchable.h"

namespace {
const plat::DispatchTable<InnerProbe>& table() {
    static const auto t = plat::DispatchTable<InnerProbe>().property(
        "Keyword", [](InnerProbe& p) { return plat::Value(p.findChild<QLabel*>()->text()); });
    return t;
}
}  // namespace

InnerProbe::InnerProbe(QWidget* parent) : plat::ActiveControl(parent) {
    resize(80, 60);
    keyword_ = new QLabel(QStringLiteral("inner"), this);
    keyword_->setObjectName(QStringLiteral("lblKeyword"));
    keyword_->setGeometry(5, 10, 70, 20);
    keyword_->installEventFilter(this);
}

plat::Value InnerProbe::invoke(const QString& name, std::vector<plat::Value>& args,
                               plat::CallKind kind) {
    return table().invoke(*this, name, args, kind);
}

QStringList InnerProbe::propertyNames() const {
    return table().readable();
}

bool InnerProbe::eventFilter(QObject* watched, QEvent* event) {
    // A container must have been set before the label is clicked. The event is not used up here
    // but goes on to the base class.
    if (watched == keyword_ && event->type() == QEvent::MouseButtonRelease)
        requireContainer().call(QStringLiteral("Ping"), {keyword_->text()});
    return plat::ActiveControl::eventFilter(watched, event);
}
