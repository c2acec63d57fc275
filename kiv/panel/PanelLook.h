#pragma once
// The fixed colours and the font of the panel's elements.
#include <QColor>
#include <QFont>

namespace kiv::look {

// A colour written &H00BBGGRR.
inline QColor fixedColour(unsigned bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
inline constexpr unsigned kPanelBack = 0x00F8FFFF;
inline constexpr unsigned kRefreshBack = 0x00FFFFF8;

// Arial 8.25 point: the Refresh button, the position text and the overview text.
inline QFont arial825() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    return f;
}

}  // namespace kiv::look
