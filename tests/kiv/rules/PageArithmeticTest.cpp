// The page of five: where it starts over, how far it scrolls and its position text.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "kiv/panel/AlertPage.h"

namespace {

TEST(PageArithmetic, PositionTextScrollRangeAndLastAlert) {
    // The table the web panel's arithmetic passes too.
    QFile file(QStringLiteral(KIV_PAGE_CASES));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << KIV_PAGE_CASES;
    const QJsonArray cases =
        QJsonDocument::fromJson(file.readAll())[QLatin1String("cases")].toArray();
    // A missing "cases" key or unreadable JSON gives an empty array, not an error; without this
    // check the loop would run zero times and the test would pass having compared nothing.
    ASSERT_FALSE(cases.isEmpty());
    for (const QJsonValue& value : cases) {
        const QJsonObject c = value.toObject();
        const int alerts = c[QLatin1String("alerts")].toInt();
        const int first = c[QLatin1String("first")].toInt();
        SCOPED_TRACE(alerts);
        EXPECT_EQ(kiv::page::moreText(first, alerts), c[QLatin1String("more")].toString());
        EXPECT_EQ(kiv::page::scrollMax(alerts), c[QLatin1String("max")].toInt());
        EXPECT_EQ(kiv::page::lastShown(first, alerts), c[QLatin1String("last")].toInt());
        EXPECT_EQ(kiv::page::scrolls(alerts), c[QLatin1String("scrolls")].toBool());
    }
}

TEST(PageArithmetic, ARerunWithFewerAlertsStartsOver) {
    // The alert count comes first here, the reverse of moreText and lastShown. Positions count
    // from 1: a page of five from 8 ends at 12, so twelve alerts fill it and eleven do not.
    EXPECT_FALSE(kiv::page::startsOver(12, 8)) << "the last page of twelve";
    EXPECT_TRUE(kiv::page::startsOver(11, 8)) << "one alert fewer: page 8 no longer exists";
    // With no alerts, a page from -4 ends at 0, the count itself, so it stays.
    EXPECT_FALSE(kiv::page::startsOver(0, -4));
    EXPECT_TRUE(kiv::page::startsOver(3, 1)) << "a single page always starts at its first alert";
}

}  // namespace
