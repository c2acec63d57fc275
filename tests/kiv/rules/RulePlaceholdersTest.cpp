#include <gtest/gtest.h>

#include "kiv/rules/RulePlaceholders.h"

namespace {

// Texts kept from run to run fill as a fresh reading does, for other values, in another order
// and with texts added; a text a run did not use is not kept.
TEST(RulePlaceholders, KeptTextsFillAsAFreshReading) {
    const QString a = "select {id} as KEYWORD, '@user' as DESCRIPTION -- @ID";
    const QString b = "select [{ID}] /* {user} */ from x where y = @psURL";
    const QString c = "select 1 where @sUserName = '{id}'";
    kiv::RulePlaceholders::Texts texts;
    // Runs for the same record and user in a row reuse what they filled; one text twice.
    const std::vector<std::vector<QString>> runs = {{a, b}, {a, b}, {a, a, b}, {a, b},
                                                    {b, c, a}, {c}};
    const QString ids[] = {"'M1'", "'O''B'", "'O''B'", "'O''B'", "'x'", "'y'"};
    const QString users[] = {"'dbo'", "'dbo'", "'dbo'", "'sa'", "'sa'", "'sa'"};
    for (size_t r = 0; r < runs.size(); ++r) {
        texts.startRun();
        for (const QString& text : runs[r])
            EXPECT_EQ(texts.fill(text, ids[r], users[r]),
                      kiv::RulePlaceholders::fill(text, ids[r], users[r]))
                << "run " << r << ": " << text.toStdString();
    }
    texts.startRun();
    EXPECT_EQ(texts.kept(), 1u) << "only the text of the last run stays";
}

}  // namespace
