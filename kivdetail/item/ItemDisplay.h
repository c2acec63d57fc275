#pragma once
// What the item's four elements show, set through one place so that a run of changes can reach
// the elements as one: while the display is held, the changes are only noted; releasing it
// gives each element what differs from what it shows. A refresh that empties an item and fills
// it again with the same alert then leaves the elements untouched, and nothing is redrawn.
#include <QColor>
#include <QString>
#include <array>
#include <optional>

class QWidget;

namespace kivdetail {

class ItemDisplay {
  public:
    enum Element { Action, Clip, Picture, Keyword, kElements };

    // The elements, before any other call; they must outlive the display (children of the item).
    void attach(Element element, QWidget* widget);

    // Each applies at once unless the display is held, and then on release.
    void setVisible(Element element, bool visible);
    void setEnabled(Element element, bool enabled);
    void setToolTip(Element element, const QString& text);
    // Window and button background (the buttons).
    void setBackground(Element element, const QColor& colour);
    // The keyword label's caption.
    void setKeywordText(const QString& text);

    // Whether `element` is enabled, counting a change still held.
    bool isEnabled(Element element) const;

    // Holds are counted: the last release applies what the holds noted.
    void hold();
    void release();
    bool held() const { return holds_ > 0; }

  private:
    struct Pending {
        std::optional<bool> visible;
        std::optional<bool> enabled;
        std::optional<QString> toolTip;
        std::optional<QColor> background;
        std::optional<QString> text;
    };
    void apply(Element element);

    std::array<QWidget*, kElements> widgets_{};
    std::array<Pending, kElements> pending_{};
    int holds_ = 0;
};

}  // namespace kivdetail
