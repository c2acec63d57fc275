/*
 * Checks how placeholders in a rule's SQL are replaced, either by a "?" with the value passed
 * beside the text or by a quoted literal written into it. The static fill and bind read a text
 * afresh each time, while a Texts object keeps what it has read between runs and must give the
 * same results. Each run begins with startRun, which also lets go of texts the previous run left
 * unused. The last test covers the readable account of which treatment each placeholder gets and
 * why.
 */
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
    // Both arrays are indexed by run, so a new run needs an entry in each. Runs 1 and 2 share both
    // values, run 3 changes only the user and run 4 only the ID, so a stale result kept under
    // either value would show. The entries are already quoted literals, as fill expects.
    const QString ids[] = {"'M1'", "'O''B'", "'O''B'", "'O''B'", "'x'", "'y'"};
    const QString users[] = {"'dbo'", "'dbo'", "'dbo'", "'sa'", "'sa'", "'sa'"};
    for (size_t r = 0; r < runs.size(); ++r) {
        texts.startRun();
        for (const QString& text : runs[r])
            EXPECT_EQ(texts.fill(text, ids[r], users[r]),
                      kiv::RulePlaceholders::fill(text, ids[r], users[r]))
                << "run " << r << ": " << text.toStdString();
    }
    // Run 5 filled only c, so this further start must drop a and b, which run 4 had still used.
    texts.startRun();
    EXPECT_EQ(texts.kept(), 1u) << "only the text of the last run stays";
}

// Where each placeholder stands decides whether it is bound ("?") or filled as text; the
// bound values follow the markers in order.
TEST(RulePlaceholders, BindsOnlyWhereAValueStandsAloneInCode) {
    struct Case {
        const char* criteria;
        const char* text;  // with "?" for the bound places, the literals filled in elsewhere
        std::vector<QString> values;
    };
    // These are the raw values, without quotes, as they must appear among the bound values; the
    // literals in the record below carry the quotes.
    const QString M1 = QStringLiteral("M1"), dbo = QStringLiteral("dbo");
    // In a string the whole literal goes in with its quotes doubled, so x{id}x becomes x''M1''x.
    // @user is matched even at the start of a longer name, which leaves "id" behind in 'dbo'id. A
    // text that already holds a "?" gets no bound values, since that mark would count as a
    // parameter too. An order by stops binding only up to the end of its own subquery: the {user}
    // after the closing parenthesis is bound again.
    const Case cases[] = {
        {"select NAME from t where ID = {id}", "select NAME from t where ID = ?", {M1}},
        {"select 'x{id}x'", "select 'x''M1''x'", {}},
        {"select 1 -- {id}", "select 1 -- 'M1'", {}},
        {"select 1 as [{id}]", "select 1 as ['M1']", {}},
        {"select 1 where @userid = 1", "select 1 where 'dbo'id = 1", {}},
        {"select N{id}", "select N'M1'", {}},
        {"select top ({id}) ID from t", "select top ('M1') ID from t", {}},
        {"select top 5 {id} from t", "select top 5 ? from t", {M1}},
        {"select ID from t where ID in ({id}, 'x')", "select ID from t where ID in (?, 'x')", {M1}},
        {"select ID from t where ID like {id}", "select ID from t where ID like ?", {M1}},
        {"exec dbo.p {id}, @b = {user}", "exec dbo.p ?, @b = ?", {M1, dbo}},
        {"exec @r = [dbo].p {id} select 1 where 2 = {user}",
         "exec @r = [dbo].p ? select 1 where 2 = ?", {M1, dbo}},
        {"exec dbo.p {id} output, {user} + 'x'", "exec dbo.p 'M1' output, 'dbo' + 'x'", {}},
        {"exec ('select ' + {id}); execute as user = {user}",
         "exec ('select ' + 'M1'); execute as user = 'dbo'", {}},
        {"declare @x varchar(9) = {id} select @x where 1 = {user}",
         "declare @x varchar(9) = 'M1' select @x where 1 = ?", {dbo}},
        {"select ID from t order by {id}, ID", "select ID from t order by 'M1', ID", {}},
        {"select ID from t order by case when ID = {id} then 0 end",
         "select ID from t order by case when ID = 'M1' then 0 end", {}},
        {"select ID from (select ID from t order by {id}) x where ID = {user}",
         "select ID from (select ID from t order by 'M1') x where ID = ?", {dbo}},
        {"select max(ID) from t group by N having max(ID) = {id}",
         "select max(ID) from t group by N having max(ID) = ?", {M1}},
        {"select 1 as {id}", "select 1 as 'M1'", {}},
        {"select ID {id} from t", "select ID 'M1' from t", {}},
        {"select {id} = ID from t", "select 'M1' = ID from t", {}},
        {"select ID from t where {id} = ID", "select ID from t where ? = ID", {M1}},
        {"select {id}, {USER}, @psURL", "select ?, ?, ?", {M1, dbo, QStringLiteral("iMIS4.LBR")}},
        {"create view v as select {id} as a", "create view v as select 'M1' as a", {}},
        {"select * from openquery(s, {id}) where x = {id}",
         "select * from openquery(s, 'M1') where x = ?", {M1}},
        {"select ?, {id}", "select ?, 'M1'", {}},
        {"print {id}", "print 'M1'", {}},
        {"if exists (select 1 from t where ID = {id}) select {user} as u",
         "if exists (select 1 from t where ID = ?) select ? as u", {M1, dbo}},
        {"select case {id} when 'M1' then 1 end", "select case ? when 'M1' then 1 end", {M1}},
        {"select 1 /* {user} */ where ID = @psId", "select 1 /* 'dbo' */ where ID = ?", {M1}},
    };
    // The fields are positional: ID, user and URL as raw values, then the same three as literals.
    // Bound places take from the first half and filled places from the second, so a swap between
    // the halves would put quotes into a parameter or leave them out of the SQL.
    const kiv::RulePlaceholders::Record record{
        M1, dbo, kiv::RulePlaceholders::desktopUrl(), "'M1'", "'dbo'",
        kiv::RulePlaceholders::desktopUrlLiteral()};
    kiv::RulePlaceholders::Texts texts;
    // The first round reads each text for the first time; the second meets texts kept from the
    // first, which must come out the same.
    for (int round = 0; round < 2; ++round) {
        texts.startRun();
        for (const Case& c : cases) {
            const QString criteria = QString::fromUtf8(c.criteria);
            // Declared inside the loop so that nothing from the previous case can pass for this
            // one's result.
            kiv::RulePlaceholders::Statement kept;
            texts.bind(criteria, record, kept);
            const kiv::RulePlaceholders::Statement fresh =
                kiv::RulePlaceholders::bind(criteria, record);
            // The fresh result is held against the table and the kept one against the fresh, so a
            // failure tells whether the reading or the keeping went wrong.
            EXPECT_EQ(fresh.text, QString::fromUtf8(c.text)) << c.criteria;
            EXPECT_EQ(fresh.values, c.values) << c.criteria;
            EXPECT_EQ(kept.text, fresh.text) << c.criteria;
            EXPECT_EQ(kept.values, fresh.values) << c.criteria;
        }
    }
}

// A kept bound text takes each record's values; a text that still fills some placeholder in is
// filled again for another user.
TEST(RulePlaceholders, KeptBoundTextsTakeEachRecordsValues) {
    kiv::RulePlaceholders::Texts texts;
    // One placeholder of each kind: {id} stands alone and is bound, {user} is inside a string and
    // is filled in.
    const QString text = "select {id} as K, '{user}' as D";
    const QString ids[] = {"A", "O'B", "A"};
    // From the first run to the second only the ID changes, so the text may stay and just the
    // value differs. The third run changes the user, which alters the text itself.
    const QString users[] = {"me", "me", "you"};
    for (int r = 0; r < 3; ++r) {
        texts.startRun();
        kiv::RulePlaceholders::Statement s;
        texts.bind(text, {ids[r], users[r], "u", "'" + ids[r] + "'", "'" + users[r] + "'", "'u'"},
                   s);
        // For "me" the literal 'me' goes into the string with its quotes doubled, giving '''me'''
        // once the string's own quotes are counted.
        EXPECT_EQ(s.text, "select ? as K, '''" + users[r] + "''' as D");
        // O'B arrives with its single quote undoubled, because a bound value is never part of the
        // SQL text.
        EXPECT_EQ(s.values, std::vector<QString>{ids[r]});
    }
}

// The test bench's account of each placeholder.
TEST(RulePlaceholders, DescribesWhatARunDoesWithEachPlaceholder) {
    const QString criteria = "select {id}\nwhere x = '@user' order by {id}";
    EXPECT_EQ(kiv::RulePlaceholders::describe(criteria, true),
              QStringList({"Line 1: {id} bound as a parameter",
                           "Line 2: @user filled as text: inside a string",
                           "Line 2: {id} filled as text: in order by or group by"}));
    // With binding off, even the {id} that could be bound is reported as filled, and the reason
    // given is the setting rather than its place.
    EXPECT_EQ(kiv::RulePlaceholders::describe(criteria, false).front(),
              QStringLiteral("Line 1: {id} filled as text: binding is off"));
}

}  // namespace
