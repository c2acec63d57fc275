// The rule runner on a fake database: statements in order, row mapping and conversions with
// the statements their failures name, acceptance, the slot limit, rule reading (by the rule
// store) and the sort.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "kiv/rules/AlertRun.h"
#include "kivdetail/item/AlertFields.h"

namespace {

using kiv::AlertRule;
using kiv::AlertRun;
using plat::Value;
using plat::db::RowSet;

// Answers each statement text with a prepared row set; statements without one fail (the row
// set is not open). Every statement is recorded.
class FakeRules : public kiv::RuleDatabase {
  public:
    // Keyed by the complete statement text after placeholders are filled. A filling that is off by
    // one quote finds no entry, so a test that gets its rows has checked the text as well.
    std::map<QString, RowSet> results;
    std::vector<QString> statements;

    void execute(const QString& sql) override { statements.push_back(sql); }
    RowSet fetch(const QString& sql) override {
        statements.push_back(sql);
        auto it = results.find(sql);
        return it == results.end() ? RowSet() : it->second;
    }
};

struct Failure {
    QString procedure;
    int line;
    QString description;
};

class RecordingReports : public kiv::RunReports {
  public:
    std::vector<Failure> failures;
    int tooMany = 0;
    std::vector<int> cleared;
    std::vector<kiv::RowTrace> rows;
    bool tracing = true;

    void failed(const QString& procedure, int line, const plat::RuntimeError& e) override {
        failures.push_back({procedure, line, e.description()});
    }
    void tooManyAlerts() override { ++tooMany; }
    void slotCleared(int slot) override { cleared.push_back(slot); }
    bool wantsRows() const override { return tracing; }
    void rowRead(const kiv::RowTrace& row) override { rows.push_back(row); }
};

class AlertRunTest : public ::testing::Test {
  protected:
    FakeRules db;
    RecordingReports reports;
    AlertRun run{db, reports};

    static AlertRule rule(std::int32_t seqn, const QString& criteria,
                          const QString& type = QStringLiteral("SQL")) {
        return AlertRule{seqn, criteria, QStringLiteral("rule"), type};
    }
    static RowSet rows(QStringList columns, std::vector<std::vector<Value>> values) {
        return RowSet(std::move(columns), std::move(values));
    }
    // An output-table row of this connection with every alert column: an acceptable alert
    // "Written", except that `column` holds `value`, or is missing when `value` is absent.
    static RowSet outputRow(const QString& column = {}, const std::optional<Value>& value = {}) {
        // An alert needs an event type, a keyword and a description to be accepted, so these are
        // given. Other text columns are filled with an empty string and the rest with 0, values
        // that convert without a failure.
        const std::map<QString, Value> filled{
            {"EVENT_TYPE", "ID"}, {"KEY_VALUE", "k"}, {"KEYWORD", "Written"}, {"DESCRIPTION", "d"}};
        QStringList columns{QStringLiteral("OWNER_SPID")};
        std::vector<Value> row{Value(1)};
        for (const kivdetail::AlertField& f : kivdetail::kAlertFields) {
            const QString name(f.column);
            // Fields without a column of their own are passed over. A named column without a value
            // is left out of the row altogether, which is a different case from a column holding
            // NULL: with Value() the column is there, with std::nullopt it is not.
            if (name.isEmpty() || (name == column && !value)) continue;
            columns << name;
            if (name == column)
                row.push_back(*value);
            else if (filled.count(name))
                row.push_back(filled.at(name));
            else
                row.push_back(f.type == kivdetail::FieldType::Text ? Value("") : Value(0));
        }
        return RowSet(columns, {row});
    }
    QStringList keywords() const {
        QStringList k;
        for (int i = 0; i < run.alertCount(); ++i) k << run.alert(i).sKeyword;
        return k;
    }
};

TEST_F(AlertRunTest, StatementsRunInOrderWithPlaceholdersFilled) {
    db.results["select 'O''Brien' as KEYWORD, 'J''S' as DESCRIPTION"] =
        rows({"KEYWORD", "DESCRIPTION"}, {{"A", "d"}});
    run.RunAlertRules({rule(4, "select {id} as KEYWORD, @user as DESCRIPTION"),
                       rule(5, "never run", "sql"), rule(6, "nor this", "Email")},
                      "O'Brien", "J'S");
    // The delete on the output table comes before the first rule, so that rows of an earlier run
    // are not taken for this one's, and the table is read after the last. The rules of type "sql"
    // and "Email" leave no statement, since the type must match in case.
    EXPECT_EQ(db.statements,
              (std::vector<QString>{kiv::RuleStore::kDeleteOutputSql,
                                    "select 'O''Brien' as KEYWORD, 'J''S' as DESCRIPTION",
                                    kiv::RuleStore::kReadOutputSql}));
    ASSERT_EQ(run.alertCount(), 1);
    EXPECT_EQ(run.alert(0).lSeqn, 4);
    EXPECT_EQ(run.alert(0).sKeyValue, "O'Brien") << "the record ID as given, not quoted";
    EXPECT_TRUE(reports.failures.empty());
}

TEST_F(AlertRunTest, ReturnedRowsMapByColumnNameAndOutputRowsFollow) {
    // One row tries many mapping rules. The lower-case keyword still finds its field, Notes
    // matches none and is passed over, the texts "true" and "3" both give true, and TITLE_TEXT
    // comes twice. There is no EVENT_TYPE column, so the alert keeps the default ID.
    db.results["r"] = rows(
        {"keyword", "Description", "Notes", "RANK", "ICON", "PLAY_SOUND", "AUTO_ACTION",
         "TITLE_TEXT", "TITLE_TEXT", "KEY_VALUE"},
        {{"Kw", "two" + QString(QChar(13)) + "lines", "x", "2.5", "7", "true", "3", "a", "b", "k"},
         {"Second", "d", "", "-1", "0", "0", "0", "", "", "k2"}});
    db.results[kiv::RuleStore::kReadOutputSql] = outputRow();
    run.RunAlertRules({rule(9, "r")}, "100", "U");
    EXPECT_EQ(keywords(), (QStringList{"Kw", "Second", "Written"}));
    const kivdetail::AlertOutput& a = run.alert(0);
    EXPECT_EQ(a.lSeqn, 9);
    EXPECT_EQ(a.sEventType, "ID");
    EXPECT_EQ(a.sKeyValue, "k");
    EXPECT_EQ(a.iRank, 2) << "halves to even";
    EXPECT_EQ(a.iIcon, 7);
    EXPECT_TRUE(a.bPlaySound);
    EXPECT_TRUE(a.bAutoAction);
    EXPECT_EQ(a.sTitleText, "b") << "the later column wins";
    // Made from the description: the text before the line break, with " (more)" added because more
    // follows. The second row's one-line description is taken as it is.
    EXPECT_EQ(a.sTooltipText, "two (more)");
    EXPECT_EQ(run.alert(1).iRank, -1);
    EXPECT_FALSE(run.alert(1).bPlaySound);
    EXPECT_EQ(run.alert(1).sTooltipText, "d");
    EXPECT_EQ(run.alert(2).lSeqn, -1);
    EXPECT_EQ(run.alert(2).sKeyValue, "k");
}

TEST_F(AlertRunTest, ConversionFailuresNameTheirStatementAndLeaveTheFieldAsItWas) {
    struct Case {
        const char* name;
        RowSet direct;  // returned by the rule, or not open
        RowSet output;  // the output table
        int line;
        const char* failure;  // as the row's trace lists it
    };
    // The line tells where a conversion failed. For returned rows it is 220 while a value is read
    // and 240 while the rank is set. For the output table it is 330 plus 10 for each column before
    // the failing one: the eighth column gives 330 + 70 = 400 and the eighteenth 330 + 170 = 500.
    // The position of a column among the fields therefore matters.
    const Case cases[] = {
        {"NULL in a returned column fails in its reading",
         rows({"KEYWORD", "DESCRIPTION", "ICON"}, {{"K", "d", Value()}}),
         {},
         220,
         "ICON: "},
        {"a rank that is not a number fails in its setting",
         rows({"KEYWORD", "DESCRIPTION", "RANK"}, {{"K", "d", "high"}}),
         {},
         240,
         "RANK: "},
        {"an output-table NULL title (the eighth column)",
         {},
         outputRow("TITLE_TEXT", Value()),
         330 + 7 * 10,
         "TITLE_TEXT: "},
        {"a missing output-table column (the last)",
         {},
         outputRow("AUTO_ACTION", std::nullopt),
         330 + 17 * 10,
         "AUTO_ACTION: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRules fake;
        RecordingReports seen;
        AlertRun r(fake, seen);
        // A row set that is not open stands for no row from that side. Left out of the map, it
        // makes the fetch come back not open, which the runner passes over without a report, so
        // one failure is expected in each case.
        if (c.direct.isOpen()) fake.results["r"] = c.direct;
        if (c.output.isOpen()) fake.results[kiv::RuleStore::kReadOutputSql] = c.output;
        r.RunAlertRules({rule(1, "r")}, "100", "U");
        ASSERT_EQ(seen.failures.size(), 1u);
        EXPECT_EQ(seen.failures[0].procedure, "KIV.ctlKIV.RunAlertRules");
        EXPECT_EQ(seen.failures[0].line, c.line);
        ASSERT_EQ(r.alertCount(), 1) << "the row is still accepted";
        // The failed field keeps what the cleared slot had, 0 or an empty text. The other two were
        // not given or were given as that same value, so one set of checks fits all the cases.
        EXPECT_EQ(r.alert(0).iRank, 0);
        EXPECT_EQ(r.alert(0).iIcon, 0);
        EXPECT_EQ(r.alert(0).sTitleText, "");
        ASSERT_EQ(seen.rows.size(), 1u);
        ASSERT_EQ(seen.rows[0].failures.size(), 1);
        EXPECT_TRUE(seen.rows[0].failures[0].startsWith(c.failure))
            << seen.rows[0].failures[0].toStdString();
    }
}

TEST_F(AlertRunTest, RejectedRowsAreTracedWithTheirReasonsAndFreeTheirSlot) {
    db.results["r"] = rows({"KEYWORD", "DESCRIPTION", "EVENT_TYPE"},
                           {{"", "d", "ID"}, {"K", "", "ID"}, {"", "", ""}, {"Ok", "d", "ID"}});
    run.RunAlertRules({rule(1, "r")}, "100", "U");
    EXPECT_EQ(keywords(), QStringList{"Ok"});
    ASSERT_EQ(reports.rows.size(), 4u);
    EXPECT_EQ(reports.rows[0].dropReason, "no keyword");
    EXPECT_EQ(reports.rows[1].dropReason, "no description");
    EXPECT_EQ(reports.rows[2].dropReason, "no event type, no keyword, no description");
    EXPECT_TRUE(reports.rows[3].accepted);
    EXPECT_EQ(reports.rows[3].columns, (QStringList{"KEYWORD", "DESCRIPTION", "EVENT_TYPE"}));
    EXPECT_EQ(reports.rows[0].values[1], Value("d"));
    // All 101 slots at the start, then slot 0 once for each rejected row.
    ASSERT_EQ(reports.cleared.size(), 104u);
    // No alert was accepted before the fourth row, so the three rejected rows were all put in slot
    // 0, and each left it cleared for the next.
    EXPECT_EQ(std::vector<int>(reports.cleared.end() - 3, reports.cleared.end()),
              (std::vector<int>{0, 0, 0}));
}

TEST_F(AlertRunTest, AtMost101AlertsWithOneWarningAndNoRowReadAfterwards) {
    std::vector<std::vector<Value>> many;
    // The first rule alone overfills the slots: K0 to K100 take slots 0 to 100, and K101 finds
    // none. The warning comes once, although 49 rows, the second rule and the output table are all
    // still to come.
    for (int i = 0; i < 150; ++i) many.push_back({QStringLiteral("K%1").arg(i), "d"});
    db.results["r"] = rows({"KEYWORD", "DESCRIPTION"}, many);
    db.results["s"] = rows({"KEYWORD", "DESCRIPTION"}, {{"Late", "d"}});
    db.results[kiv::RuleStore::kReadOutputSql] = outputRow();
    run.RunAlertRules({rule(1, "r"), rule(2, "s")}, "100", "U");
    EXPECT_EQ(run.alertCount(), 101);
    EXPECT_EQ(reports.tooMany, 1);
    EXPECT_EQ(reports.rows.size(), 101u) << "rows after the last slot are not read";
    EXPECT_EQ(run.alert(100).sKeyword, "K100");
}

TEST_F(AlertRunTest, AFailedRuleIsSkippedAndTheRunReplacesEarlierAlerts) {
    kivdetail::AlertOutput old;
    old.sKeyword = "Old";
    run.setAlerts({old});
    db.results["ok"] = rows({"KEYWORD", "DESCRIPTION"}, {{"New", "d"}});
    // The first statement has no prepared answer and so fails. The runner goes on with the next
    // rule, whose alert lands in slot 0, where the old one was.
    run.RunAlertRules({rule(1, "fails"), rule(2, "ok")}, "100", "U");
    EXPECT_EQ(keywords(), QStringList{"New"});
    EXPECT_TRUE(reports.failures.empty()) << "the database reports its own failures";
    EXPECT_TRUE(run.alert(1).sKeyword.isEmpty());
}

TEST_F(AlertRunTest, ReadsEnabledRulesSkippingRowsWithoutSeqn) {
    using kiv::RuleStore;
    db.results[RuleStore::readRulesSql(RuleStore::kPanelGroup)] =
        rows({"SEQN", "CRITERIA", "DESCRIPTION", "ALERT_TYPE"}, {{3, "select 1", "first", "SQL"},
                                                                 {Value(), "x", "y", "SQL"},
                                                                 {"7", "c", "d", "SQLSilent"}});
    const std::vector<AlertRule> rules = RuleStore(db, reports).ReadAlertRules();
    // One entry per row; a row without SEQN leaves its entry empty.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].lSeqn, 3);
    EXPECT_EQ(rules[0].sCriteria, "select 1");
    // The entry keeps its place with number 0 and a blank type. A blank type is neither SQL nor
    // SQLSilent, so a run passes over it.
    EXPECT_EQ(rules[1].lSeqn, 0);
    EXPECT_TRUE(rules[1].sAlertType.isEmpty());
    EXPECT_EQ(rules[2].lSeqn, 7);
    EXPECT_EQ(rules[2].sAlertType, "SQLSilent");
    EXPECT_EQ(db.statements.back(),
              "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions "
              "where ENABLED = 1 and RuleGroup = ''");

    FakeRules none;
    EXPECT_TRUE(RuleStore(none, reports).ReadAlertRules().empty())
        << "a failed query yields no rules";
}

// A web front end reads the rules of its own group and fills @url with its page's address;
// both reach the SQL as string literals.
TEST_F(AlertRunTest, AGroupsRulesAndThePageUrl) {
    using kiv::RuleStore;
    EXPECT_EQ(RuleStore::readRulesSql("W'B"),
              "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions "
              "where ENABLED = 1 and RuleGroup = 'W''B'");
    EXPECT_TRUE(RuleStore::readRulesSql(RuleStore::kPanelGroup).endsWith("RuleGroup = ''"));
    EXPECT_TRUE(RuleStore::readRulesSql("x' or ''='").endsWith("RuleGroup = 'x'' or ''''='''"));
    db.results[RuleStore::readRulesSql("W'B")] =
        rows({"SEQN", "CRITERIA", "DESCRIPTION", "ALERT_TYPE"}, {{5, "select @url", "web", "SQL"}});
    const std::vector<AlertRule> rules = RuleStore(db, reports).ReadAlertRules("W'B");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].lSeqn, 5);

    // The same rule object is run twice below, with a page address and without. The fake answers
    // each filled text with another keyword, so the second run shows that the first address was
    // not kept.
    db.results["select 'https://x.example/?a=''b''' as KEYWORD, 'd' as DESCRIPTION"] =
        rows({"KEYWORD", "DESCRIPTION"}, {{"Page", "d"}});
    db.results["select 'iMIS4.LBR' as KEYWORD, 'd' as DESCRIPTION"] =
        rows({"KEYWORD", "DESCRIPTION"}, {{"Desktop", "d"}});
    const AlertRule byUrl = rule(1, "select @url as KEYWORD, 'd' as DESCRIPTION");
    run.RunAlertRules({byUrl}, "1", "U", "https://x.example/?a='b'");
    EXPECT_EQ(keywords(), QStringList{"Page"});
    run.RunAlertRules({byUrl}, "1", "U");
    EXPECT_EQ(keywords(), QStringList{"Desktop"}) << "a kept text filled again for another URL";
}

TEST(Placeholders, ReplacedInAnyCaseAsPlainText) {
    const QString id = "42";
    const QString user = "JSMITH";
    // Placeholders are matched as plain text, without regard to what follows: @userid is @user and
    // then "id", and @@IDENTITY holds @ID after its first @. Without an address, @url and its
    // other spellings give 'iMIS4.LBR'.
    const std::pair<const char*, const char*> cases[] = {
        {"where ID = {id}", "where ID = '42'"},
        {"{ID} {Id} {USER}", "'42' '42' 'JSMITH'"},
        {"@psId @ID @id", "'42' '42' '42'"},
        {"@user @sUserName @SUSERNAME", "'JSMITH' 'JSMITH' 'JSMITH'"},
        {"@URL @sURL @psURL @url", "'iMIS4.LBR' 'iMIS4.LBR' 'iMIS4.LBR' 'iMIS4.LBR'"},
        {"select @@IDENTITY", "select @'42'ENTITY"},
        {"@userid", "'JSMITH'id"},
        {"no placeholders {i d}", "no placeholders {i d}"},
    };
    for (const auto& [criteria, expected] : cases)
        EXPECT_EQ(AlertRun::FillPlaceholders(criteria, id, user), expected) << criteria;
}

TEST(Placeholders, ValuesStayOneLiteral) {
    EXPECT_EQ(AlertRun::FillPlaceholders("{id},{user}", "O'Brien", "d'Arcy"),
              "'O''Brien','d''Arcy'");
    // Text put in is not searched again, so a value holding a placeholder stays inside its quotes.
    EXPECT_EQ(AlertRun::FillPlaceholders("{id}", "{user}", "x' or 1=1 --"), "'{user}'");
    EXPECT_EQ(AlertRun::FillPlaceholders("@id", "@URL", "u"), "'@URL'");
}

TEST(AlertRunSort, ExchangeSortByRankOverEverySlot) {
    FakeRules db;
    RecordingReports reports;
    AlertRun run(db, reports);
    std::vector<kivdetail::AlertOutput> alerts;
    for (const auto& [keyword, rank] : std::vector<std::pair<const char*, int>>{
             {"A", 2}, {"B", 0}, {"C", -3}, {"D", 2}, {"E", 32767}, {"F", 1}}) {
        kivdetail::AlertOutput alert;
        alert.iRank = static_cast<std::int16_t>(rank);
        alert.sKeyword = keyword;
        alerts.push_back(alert);
    }
    run.setAlerts(alerts);
    // Rank 0 counts as 32767, so B starts level with E. Slot 0: A gives way to C (-3). Slot 1: B
    // gives way to A (2), then A to F (1). Slot 2: B gives way to D (2), and A with the same 2
    // does not displace it. Slot 3: B gives way to A. The result is C, F, D, A, E, B.
    run.SortAlerts();
    QStringList order;
    for (int i = 0; i < 6; ++i) order << run.alert(i).sKeyword;
    // Equal ranks change places as the exchanges go: D before A, E before B (0, now 32767);
    // empty slots stay behind every alert.
    EXPECT_EQ(order, (QStringList{"C", "F", "D", "A", "E", "B"}));
    EXPECT_EQ(run.alert(4).iRank, 32767);
    EXPECT_TRUE(run.alert(6).sKeyword.isEmpty());
    EXPECT_EQ(run.alert(100).iRank, 32767);
}

// The sort stops before the trailing slots of rank 32767; whatever the ranks, the order must be
// the one the exchanges over all 101 slots give.
TEST(AlertRunSort, SameOrderAsTheExchangesOverEverySlot) {
    // The plain form of the sort, taken as the measure. It gets its own copy, turns rank 0 into
    // 32767 and compares with a strict less-than, so slots of equal rank are not exchanged with
    // each other. It indexes up to 100, so the vector must hold all 101 slots.
    auto exchangeAll = [](std::vector<kivdetail::AlertOutput> a) {
        for (auto& x : a)
            if (x.iRank == 0) x.iRank = 32767;
        for (int i = 0; i <= 99; ++i)
            for (int j = i + 1; j <= 100; ++j)
                if (a[j].iRank < a[i].iRank) std::swap(a[i], a[j]);
        return a;
    };
    // Doubled values make ties likely, 0 must fall in with 32767, and -32768 and 32766 are the
    // lowest rank and the one just below that of an unranked slot.
    const std::vector<std::int16_t> pool = {0, 32767, 32767, -32768, -1, 1, 2, 2, 5, 32766};
    unsigned seed = 7;
    // A small generator with a fixed seed, so every run tests the same ranks. The unsigned product
    // wraps without being an error, and the shift and mask give 15 bits, 0 to 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    FakeRules db;
    RecordingReports reports;
    // The last alert's rank, when set: low, or just below 32767, behind a slot of 32767, so
    // that the exchanges must reach it.
    const std::pair<int, int> cases[] = {{0, 0},   {2, 32766}, {7, 32766},
                                         {60, -5}, {100, -5},  {101, 0}};
    for (const auto& [count, last] : cases) {
        std::vector<kivdetail::AlertOutput> alerts(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            alerts[i].sKeyword = QString::number(i);
            alerts[i].iRank = pool[next() % pool.size()];
        }
        // A case that sets last has at least two alerts, so count - 2 is a valid index. With {2,
        // 32766} the slots hold 32767 and 32766, and a sort that stopped at the first 32767 would
        // leave them in the wrong order.
        if (last != 0) {
            alerts[count - 2].iRank = 32767;
            alerts[count - 1].iRank = static_cast<std::int16_t>(last);
        }
        AlertRun run(db, reports);
        run.setAlerts(alerts);
        run.SortAlerts();
        // The runner has 101 slots however few alerts it is given; the copy for the reference sort
        // needs the same empty slots behind its alerts.
        alerts.resize(AlertRun::kSlots);
        const auto expected = exchangeAll(alerts);
        for (int i = 0; i < AlertRun::kSlots; ++i) {
            ASSERT_EQ(run.alert(i).sKeyword, expected[i].sKeyword)
                << count << " alerts, slot " << i;
            ASSERT_EQ(run.alert(i).iRank, expected[i].iRank) << count << " alerts, slot " << i;
        }
    }
}

}  // namespace
