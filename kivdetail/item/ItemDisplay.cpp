/*
 * Collects changes to the item's widgets and passes them on, at once or when a hold ends. Each
 * setter writes into the element's pending record, where a later value replaces an earlier one;
 * apply() gives that record to the widget and empties it. While holds_ is above zero this waits
 * for release(), which goes through all elements.
 */
#include "ItemDisplay.h"

#include <QLabel>
#include <QWidget>

#include "ItemLook.h"

namespace kivdetail {

void ItemDisplay::attach(Element element, QWidget* widget) {
    widgets_[element] = widget;
}

void ItemDisplay::setVisible(Element element, bool visible) {
    pending_[element].visible = visible;
    if (!held()) apply(element);
}

void ItemDisplay::setEnabled(Element element, bool enabled) {
    pending_[element].enabled = enabled;
    if (!held()) apply(element);
}

void ItemDisplay::setToolTip(Element element, const QString& text) {
    pending_[element].toolTip = text;
    if (!held()) apply(element);
}

void ItemDisplay::setBackground(Element element, const QColor& colour) {
    pending_[element].background = colour;
    if (!held()) apply(element);
}

void ItemDisplay::setKeywordText(const QString& text) {
    pending_[Keyword].text = text;
    if (!held()) apply(Keyword);
}

bool ItemDisplay::isEnabled(Element element) const {
    // The widget is read even when a change is pending, as value_or gets its argument evaluated,
    // so the element must be attached.
    return pending_[element].enabled.value_or(widgets_[element]->isEnabled());
}

void ItemDisplay::hold() {
    ++holds_;
}

void ItemDisplay::release() {
    // With two holds open the first release only lowers the count to one; a release without a hold
    // does nothing.
    if (holds_ == 0 || --holds_ > 0) return;
    for (int e = 0; e < kElements; ++e) apply(static_cast<Element>(e));
}

// Qt's setters for visibility, enabling and a label's text do nothing for the value a widget
// has, and setBackground leaves an unchanged palette alone; a tooltip is compared here.
void ItemDisplay::apply(Element element) {
    QWidget* w = widgets_[element];
    Pending& p = pending_[element];
    // Only setKeywordText fills text, so the cast holds as long as Keyword is attached to a
    // QLabel.
    if (p.text) static_cast<QLabel*>(w)->setText(*p.text);
    if (p.toolTip && w->toolTip() != *p.toolTip) w->setToolTip(*p.toolTip);
    if (p.enabled) w->setEnabled(*p.enabled);
    if (p.background) look::setBackground(w, *p.background);
    if (p.visible) w->setVisible(*p.visible);
    p = Pending{};
}

}  // namespace kivdetail
