#pragma once
// The arithmetic of the panel's page of five alerts: where the page starts, how far the
// scroll control reaches and the position text under the alerts. Alert numbers count from 1.
#include <QString>

namespace kiv::page {

inline constexpr int kShown = 5;  // alerts on a page
// How far the first alert of a page is from its last.
inline constexpr int kPageSpan = kShown - 1;

// Whether a rerun that left `alertCount` alerts sends a page starting at `scrollValue` back to
// the first alert.
constexpr bool startsOver(int alertCount, int scrollValue) {
    return alertCount - kPageSpan < scrollValue;
}
// Whether there are more alerts than one page shows (the scroll control is enabled).
constexpr bool scrolls(int alertCount) {
    return alertCount > kShown;
}
// The scroll control's maximum: the number of the first alert of the last page.
constexpr int scrollMax(int alertCount) {
    return scrolls(alertCount) ? alertCount - kPageSpan : 1;
}
// The number of the last alert on the page that starts at `first`.
constexpr int lastShown(int first, int alertCount) {
    return scrolls(alertCount) ? first + kPageSpan : alertCount;
}
// The position text: "3-7 (12)" while the page scrolls, "1-3" otherwise.
inline QString moreText(int first, int alertCount) {
    if (scrolls(alertCount))
        return QStringLiteral("%1-%2 (%3)").arg(first).arg(lastShown(first, alertCount)).arg(alertCount);
    return QStringLiteral("%1-%2").arg(first).arg(alertCount);
}

}  // namespace kiv::page
