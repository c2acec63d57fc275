// The page of five: where it starts over, how far it scrolls and its position text.
#include <gtest/gtest.h>

#include "kiv/panel/AlertPage.h"

namespace {

TEST(PageArithmetic, PositionTextScrollRangeAndLastAlert) {
    struct Case {
        int alerts;
        int first;
        const char* more;
        int max;
        int last;
        bool scrolls;
    };
    const Case cases[] = {
        {0, 1, "1-0", 1, 0, false},      {3, 1, "1-3", 1, 3, false},
        {5, 1, "1-5", 1, 5, false},      {6, 2, "2-6 (6)", 2, 6, true},
        {12, 3, "3-7 (12)", 8, 7, true}, {101, 97, "97-101 (101)", 97, 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alerts);
        EXPECT_EQ(kiv::page::moreText(c.first, c.alerts), QString(c.more));
        EXPECT_EQ(kiv::page::scrollMax(c.alerts), c.max);
        EXPECT_EQ(kiv::page::lastShown(c.first, c.alerts), c.last);
        EXPECT_EQ(kiv::page::scrolls(c.alerts), c.scrolls);
    }
}

TEST(PageArithmetic, ARerunWithFewerAlertsStartsOver) {
    EXPECT_FALSE(kiv::page::startsOver(12, 8)) << "the last page of twelve";
    EXPECT_TRUE(kiv::page::startsOver(11, 8)) << "one alert fewer: page 8 no longer exists";
    EXPECT_FALSE(kiv::page::startsOver(0, -4));
    EXPECT_TRUE(kiv::page::startsOver(3, 1)) << "a single page always starts at its first alert";
}

}  // namespace
