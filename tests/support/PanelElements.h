#pragma once
// The panel's elements found by their names, as a script finds them.
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "kiv/panel/IconPictureBox.h"
#include "kiv/panel/UpDownControl.h"
#include "kivdetail/item/ctlAlertDetail.h"

namespace test {

// The element of `panel` named `name`; null (and a failed check) when there is none.
template <class T>
T* element(const QWidget& panel, const QString& name) {
    T* found = panel.findChild<T*>(name, Qt::FindDirectChildrenOnly);
    if (!found) ADD_FAILURE() << "no element " << name.toStdString();
    return found;
}
inline kivdetail::ctlAlertDetail* detail(const QWidget& panel, int place) {
    return element<kivdetail::ctlAlertDetail>(panel, QStringLiteral("detDetail(%1)").arg(place));
}
inline kiv::IconPictureBox* alertIcon(const QWidget& panel, int place) {
    return element<kiv::IconPictureBox>(panel, QStringLiteral("picAlertIcon(%1)").arg(place));
}
inline kiv::UpDownControl* scrollAlerts(const QWidget& panel) {
    return element<kiv::UpDownControl>(panel, QStringLiteral("udScrollAlerts"));
}
inline QPushButton* refreshButton(const QWidget& panel) {
    return element<QPushButton>(panel, QStringLiteral("cmdRefresh"));
}
inline QLabel* moreLabel(const QWidget& panel) {
    return element<QLabel>(panel, QStringLiteral("lblMore"));
}
inline QLabel* fixedTextLabel(const QWidget& panel) {
    return element<QLabel>(panel, QStringLiteral("lblFixedText"));
}

}  // namespace test
