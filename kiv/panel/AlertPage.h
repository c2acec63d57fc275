#pragma once
// The arithmetic of the panel's page of five alerts: where the page starts, how far the
// scroll control reaches and the position text under the alerts. Alert numbers count from 1.
#include <QString>

namespace kiv::page {

inline constexpr int kShown = 5;

// Whether a rerun that left `alertCount` alerts sends a page starting at `scrollValue` back to
// the first alert.
constexpr bool startsOver(int alertCount, int scrollValue) {
    return alertCount - 4 < scrollValue;
}
// Whether there are more alerts than one page shows (the scroll control is enabled).
constexpr bool scrolls(int alertCount) {
    return alertCount > kShown;
}
// The scroll control's maximum: the number of the first alert of the last page.
constexpr int scrollMax(int alertCount) {
    return scrolls(alertCount) ? alertCount - 4 : 1;
}
// The number of the last alert on the page that starts at `first`.
constexpr int lastShown(int first, int alertCount) {
    return scrolls(alertCount) ? first + 4 : alertCount;
}
// The position text: "3-7 (12)" while the page scrolls, "1-3" otherwise.
inline QString moreText(int first, int alertCount) {
    if (scrolls(alertCount))
        return QStringLiteral("%1-%2 (%3)").arg(first).arg(first + 4).arg(alertCount);
    return QStringLiteral("%1-%2").arg(first).arg(alertCount);
}

}  // namespace kiv::page
