/*
 * Builds the SQL text for the rule and output tables and loads one group's enabled rules into
 * memory. The statement builders only return text; running it is left to the caller, except in
 * ReadAlertRules, which fetches through the RuleDatabase it was given. There each database step
 * runs inside a numbered procedure step, so a failure goes to the reports and the code after it
 * continues with the values set beforehand.
 */
#include "RuleStore.h"

#include "kiv/rules/RuleDatabase.h"
#include "kiv/rules/RunReports.h"
#include "platform/LiteralFilling.h"
#include "platform/Procedure.h"

namespace kiv {
namespace {

using plat::Procedure;
using plat::Value;

QString literal(const QString& text) {
    return plat::LiteralFilling::literal(text);
}

const QString kReadAlertRules = QStringLiteral("KIV.ctlKIV.ReadAlertRules");
namespace read_rules {
constexpr int kOpen = 100;       // the rule query
constexpr int kCount = 110;      // its record count
constexpr int kSeqnEmpty = 120;  // per row: is SEQN empty
constexpr int kSeqn = 130;       // the row's fields
constexpr int kCriteria = 140;
constexpr int kDescription = 150;
constexpr int kType = 160;
constexpr int kNext = 170;  // next row
}  // namespace read_rules

}  // namespace

bool RuleStore::isRunnableType(const QString& type) {
    // The comparison is exact, so "sql" or "SQL " with a trailing space does not count as
    // runnable.
    return type == QLatin1String("SQL") || type == QLatin1String("SQLSilent");
}

bool RuleStore::isPanelGroup(const QString& group) {
    // A null group counts as blank too, and trimming also removes tabs and line breaks.
    return group.trimmed().isEmpty();
}

QString RuleStore::readRulesSql(const QString& group) {
    return QStringLiteral(
               "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions "
               "where ENABLED = 1 and RuleGroup = ") +
           literal(group);
}

// The rows are picked by @@spid, the server's number for the session, so this must run on the same
// connection as the rules that wrote them.
const QString RuleStore::kDeleteOutputSql = QStringLiteral(
    "if exists (select 1 from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid) "
    "delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");
const QString RuleStore::kReadOutputSql =
    QStringLiteral("select * from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");

const QString RuleStore::kListSql = QStringLiteral(
    "select SEQN, ALERT_ID, CRITERIA, ENABLED, DESCRIPTION, RuleGroup from "
    "dbo.tkiv_AlertDefinitions order by RuleGroup, SEQN");

QString RuleStore::readRuleSql(qint64 seqn) {
    return QStringLiteral("select * from dbo.tkiv_AlertDefinitions where SEQN = ") +
           QString::number(seqn);
}

// Every column listed is overwritten, so the caller passes a complete definition: a field left
// empty replaces the stored text. Texts go in as literals and numbers as plain digits; for SEQN 7
// with enabled false the statement holds "ENABLED = 0" and ends in "where SEQN = 7".
QString RuleStore::updateSql(qint64 seqn, const RuleDefinition& rule) {
    return QStringLiteral("update dbo.tkiv_AlertDefinitions set CRITERIA = ") +
           literal(rule.sCriteria) + QStringLiteral(", DESCRIPTION = ") +
           literal(rule.sDescription) + QStringLiteral(", ALERT_ID = ") + literal(rule.sName) +
           QStringLiteral(", ALERT_TYPE = ") + literal(rule.sAlertType) +
           QStringLiteral(", ENABLED = ") + QString::number(rule.enabled ? 1 : 0) +
           QStringLiteral(", RuleGroup = ") + literal(rule.sRuleGroup) +
           QStringLiteral(" where SEQN = ") + QString::number(seqn);
}

// The values must stay in the order of the column list, which differs from the order of the fields
// in RuleDefinition. The second statement returns a row, so the text has to be run as a query for
// the caller to get the new SEQN.
QString RuleStore::insertSql(const RuleDefinition& rule) {
    return QStringLiteral(
               "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
               "ALERT_TYPE, ALERT_ID, RuleGroup) values (") +
           literal(rule.sCriteria) + QStringLiteral(", ") + QString::number(rule.enabled ? 1 : 0) +
           QStringLiteral(", ") + literal(rule.sDescription) + QStringLiteral(", ") +
           literal(rule.sAlertType) + QStringLiteral(", ") + literal(rule.sName) +
           QStringLiteral(", ") + literal(rule.sRuleGroup) +
           QStringLiteral(")\nselect @@identity");
}

QString RuleStore::deleteSql(qint64 seqn) {
    return QStringLiteral("delete dbo.tkiv_AlertDefinitions where SEQN = ") +
           QString::number(seqn);
}

QString RuleStore::disableSql(std::int32_t seqn) {
    return QStringLiteral("update dbo.tkiv_AlertDefinitions set ENABLED = 0 where SEQN = ") +
           QString::number(seqn);
}

RuleStore::RuleStore(RuleDatabase& database, RunReports& reports)
    : database_(database), reports_(reports) {}

std::vector<AlertRule> RuleStore::ReadAlertRules(const QString& group) {
    std::vector<AlertRule> rules;
    ReadAlertRules(rules, group);
    return rules;
}

// Rows are written into the vector by position, and the vector is cut to the rows actually visited
// at the end. It is emptied before the query, so a failure leaves no rules of an earlier read
// behind.
void RuleStore::ReadAlertRules(std::vector<AlertRule>& rules, const QString& group) {
    using namespace read_rules;
    RunReports& reports = reports_;
    Procedure proc(kReadAlertRules, [&reports](const plat::RuntimeError& e, int line) {
        reports.failed(kReadAlertRules, line, e);
    });
    rules.clear();
    plat::db::RowSet rs;
    proc(kOpen, [&] { rs = database_.fetch(readRulesSql(group)); });
    // A failed query has been reported; its closed row set holds no rules.
    if (!rs.isOpen()) return;
    // Stays 0 when counting fails, which then ends the read with no rules.
    long count = 0;
    proc(kCount, [&] { count = rs.recordCount(); });
    if (count < 1) return;
    rules.resize(static_cast<size_t>(count));
    // Columns found once; a missing one fails by name on every row, as a lookup by name does.
    const int seqnAt = rs.indexOf(QStringLiteral("SEQN"));
    const int criteriaAt = rs.indexOf(QStringLiteral("CRITERIA"));
    const int descriptionAt = rs.indexOf(QStringLiteral("DESCRIPTION"));
    const int typeAt = rs.indexOf(QStringLiteral("ALERT_TYPE"));
    // A position below zero means the column was not found. The lookup by name then fails inside
    // the proc step of that field, so the report carries that step's number and the other fields
    // are still read.
    auto column = [&rs](int at, const char* name) -> const Value& {
        return at >= 0 ? rs.value(at) : rs.value(QLatin1String(name));
    };
    size_t pos = 0;
    // Both limits are needed: the size keeps the index inside the vector if more rows arrive than
    // were counted, and eof stops the loop if there are fewer.
    while (pos < rules.size() && !rs.eof()) {
        AlertRule& rule = rules[pos];
        // Starts as true so that a failed check is treated like an empty SEQN and the fields are
        // not read.
        bool empty = true;
        proc(kSeqnEmpty, [&] { empty = column(seqnAt, "SEQN").textOrEmptyIsEmpty(); });
        if (!empty) {
            proc(kSeqn, [&] { rule.lSeqn = column(seqnAt, "SEQN").toInt32(); });
            proc(kCriteria, [&] { rule.sCriteria = column(criteriaAt, "CRITERIA").toText(); });
            proc(kDescription,
                 [&] { rule.sDescription = column(descriptionAt, "DESCRIPTION").toText(); });
            proc(kType, [&] { rule.sAlertType = column(typeAt, "ALERT_TYPE").toText(); });
        }
        // A row with an empty SEQN keeps its place as a default rule, so callers can meet entries
        // without a type. With three rows and the second one empty, the result still has three
        // entries.
        ++pos;
        // Without a successful move the loop would read the same row again into the next entry, so
        // a failure ends it; the rows read so far are kept.
        if (!proc(kNext, [&] { rs.moveNext(); })) break;
    }
    // With five rows counted but a failed move after the second, pos is 2 and the three untouched
    // entries are dropped.
    rules.resize(pos);
    rs.close();
}

}  // namespace kiv
