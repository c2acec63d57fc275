/*
 * Reads the alert rules, runs them for one record and collects the rows they give in a fixed set
 * of slots. For each rule RunAlertRules prepares the text, opens the query and reads row after row
 * into the slot at iAlertCount_, which AcceptSlot either keeps or clears; the rows that rules
 * wrote to the output table follow in the same way. SortAlerts is a separate call for after the
 * run. Steps go through a Procedure under a number: a failure is passed to RunReports with that
 * number, and the run goes on unless the code tests the outcome.
 */
#include "AlertRun.h"

#include <utility>

#include "RulePlaceholders.h"
#include "kiv/data/modSubroutines.h"
#include "kivdetail/item/AlertFields.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kiv {

using kivdetail::AlertField;
using kivdetail::AlertOutput;
using kivdetail::kAlertFields;
using plat::Procedure;
using plat::Value;

namespace {

const QString kLibrary = QStringLiteral("KIV");

// The procedures as error reports name them, each with its statements.
const QString kReadAlertRules = QStringLiteral("KIV.ctlKIV.ReadAlertRules");
namespace read_rules {
// These numbers reach the user in the failure texts, and MessageBoxReports compares them to
// recognise a repeated failure, so two steps of a procedure should not share one.
constexpr int kOpen = 100;       // the rule query
constexpr int kCount = 110;      // its record count
constexpr int kSeqnEmpty = 120;  // per row: is SEQN empty
constexpr int kSeqn = 130;       // the row's fields
constexpr int kCriteria = 140;
constexpr int kDescription = 150;
constexpr int kType = 160;
constexpr int kNext = 170;  // next row
}  // namespace read_rules

const QString kRunAlertRules = QStringLiteral("KIV.ctlKIV.RunAlertRules");
namespace run_rules {
constexpr int kDeleteOwnRows = 100;  // the connection's output rows of earlier runs
constexpr int kClearSlots = 110;
constexpr int kResetCount = 120;
constexpr int kQuoteId = 130;
constexpr int kQuoteUser = 140;  // and the URL
constexpr int kFill = 150;       // per rule: placeholders
constexpr int kOpenRule = 160;
constexpr int kColumns = 170;
constexpr int kFirstRow = 180;
constexpr int kDirectSeqn = 190;  // per returned row: the slot's start
constexpr int kDirectEventType = 200;
constexpr int kDirectKeyValue = 210;
constexpr int kReadColumn = 220;  // per column: value, name, field
constexpr int kColumnName = 230;
constexpr int kAssignColumn = 240;
constexpr int kDirectTooltip = 250;
constexpr int kNextDirect = 260;
constexpr int kDirectEnd = 270;
constexpr int kOpenOutput = 280;  // the output table
constexpr int kFirstOutput = 290;
constexpr int kOutputSeqn = 300;  // per output row: the slot's start
constexpr int kOutputEventType = 310;
constexpr int kOutputKeyValue = 320;
constexpr int kFirstOutputColumn = 330;  // one statement per column, in the table's order
constexpr int kOutputTooltip = 510;
constexpr int kNextOutput = 520;
constexpr int kOutputEnd = 530;
// The assert holds for 18 columns, as 330 + 10 * 18 = 510. A nineteenth would report under 510
// itself, so adding one means moving the tooltip's number and those after it.
static_assert(kOutputTooltip == kFirstOutputColumn + 10 * kivdetail::kAlertColumnCount,
              "one statement per output column before the tooltip");
}  // namespace run_rules

const QString kClearAlertDetails = QStringLiteral("KIV.ctlKIV.ClearAlertDetails");
namespace clear_slot {
constexpr int kReset = 100;
constexpr int kCleared = 110;  // the panel hides the icon box of that place
}  // namespace clear_slot

const QString kSortAlerts = QStringLiteral("KIV.ctlKIV.SortAlerts");
namespace sort_alerts {
constexpr int kRankZero = 100;  // rank 0 becomes 32767
constexpr int kExchange = 110;
}  // namespace sort_alerts

// The field that a column of a returned row fills, by its upper-case name; null for a column
// that is ignored.
const AlertField* fieldForColumn(const QString& name) {
    // The comparison is exact, so the name must be in upper case already; directColumns sees to
    // that. Testing for an empty column keeps a nameless result column from matching a field that
    // has none.
    for (const AlertField& field : kAlertFields)
        if (!field.column.isEmpty() && name == field.column) return &field;
    return nullptr;
}

// Lists everything missing, such as "no keyword, no description"; an empty text means the row is
// accepted. AcceptSlot tests the same four fields on its own, so a change here must be made there
// too, or the trace would contradict the outcome.
QString dropReason(const AlertOutput& a) {
    QStringList missing;
    if (a.sEventType.isEmpty()) missing << QStringLiteral("no event type");
    if (a.sKeyValue.isEmpty()) missing << QStringLiteral("no key value");
    if (a.sKeyword.isEmpty()) missing << QStringLiteral("no keyword");
    if (a.sDescription.isEmpty()) missing << QStringLiteral("no description");
    return missing.join(QStringLiteral(", "));
}

}  // namespace

// No quotes are written around the group, so SqlText has to return the complete literal.
QString AlertRun::readRulesSql(const QString& group) {
    return QStringLiteral(
               "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions "
               "where ENABLED = 1 and RuleGroup = ") +
           modSubroutines::SqlText(group);
}
// Built once for the usual case of no group; ReadAlertRules takes it whenever its group is empty.
const QString AlertRun::kReadRulesSql = AlertRun::readRulesSql(QString());
// @@spid is the server's number for the current session. Deleting, running the rules and reading
// must therefore go through one connection, or the rows of another session would be meant.
const QString AlertRun::kDeleteOutputSql =
    QStringLiteral("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");
const QString AlertRun::kReadOutputSql =
    QStringLiteral("select * from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");

const QString AlertRun::kBindRecordValuesParameter = QStringLiteral("PEVO.KIV.BindRecordValues");

// Only "0" switches binding off, with or without blanks around it. An empty value or any other
// text, even "00", leaves it on.
bool AlertRun::bindingSwitchedOn(const QString& parameterValue) {
    return parameterValue.trimmed() != QLatin1String("0");
}

RuleDatabase::~RuleDatabase() = default;

// With this default a database needs no parameters at all: RunAlertRules then writes the values
// into the text and never comes to fetchBoundRule. A class that returns true has to override that
// method as well.
bool RuleDatabase::bindsRecordValues() {
    return false;
}

plat::db::RowSet RuleDatabase::fetchBoundRule(const QString&, const std::vector<QString>&,
                                              bool& cancelled) {
    // Set before the throw, because the caller looks at the flag after the failure has been
    // reported.
    cancelled = false;
    throw plat::RuntimeError(3251, QStringLiteral("The database does not take parameters."));
}

// The plain execute returns nothing, so here success means that it did not throw.
bool RuleDatabase::tryExecute(const QString& sql) {
    execute(sql);
    return true;
}

// This default knows no cancelling, so the flag is cleared each time.
plat::db::RowSet RuleDatabase::fetchRule(const QString& sql, bool& cancelled) {
    cancelled = false;
    return fetch(sql);
}

void SharedConnectionQueries::execute(const QString& sql) {
    modSubroutines::Exec_SQL_No_Return(sql);
}

plat::db::RowSet SharedConnectionQueries::fetch(const QString& sql) {
    return modSubroutines::FetchRS(sql);
}

// Passes on the result that execute drops: RunAlertRules must know whether its delete worked
// before it may read the output table.
bool SharedConnectionQueries::tryExecute(const QString& sql) {
    return modSubroutines::Exec_SQL_No_Return(sql);
}

plat::db::RowSet SharedConnectionQueries::fetchRule(const QString& sql, bool& cancelled) {
    return modSubroutines::FetchRS(sql, &cancelled);
}

// Tested from left to right, so the system parameter is looked up only for an open connection that
// takes parameters. RunAlertRules asks once and keeps the answer for the whole run, so all its
// rules are treated alike.
bool SharedConnectionQueries::bindsRecordValues() {
    const plat::db::Connection* cn = modSubroutines::OpenSharedConnection();
    return cn && cn->takesParameters() &&
           AlertRun::bindingSwitchedOn(
               modSubroutines::SysParamsValue(AlertRun::kBindRecordValuesParameter, QString()));
}

plat::db::RowSet SharedConnectionQueries::fetchBoundRule(const QString& sql,
                                                         const std::vector<QString>& values,
                                                         bool& cancelled) {
    return modSubroutines::FetchRS(sql, values, &cancelled);
}

RunReports::~RunReports() = default;
// These hooks do nothing unless overridden, so a receiver implements just what it needs. While
// wantsRows says false, the run builds no traces and rowRead is not called.
void RunReports::slotCleared(int) {}
bool RunReports::wantsRows() const {
    return false;
}
void RunReports::rowRead(const RowTrace&) {}
void RunReports::runStarted() {}
void RunReports::runFinished() {}
void RunReports::ruleStarted(const AlertRule*) {}
void RunReports::ruleCancelled(const AlertRule&) {}

// A failure held until the end of the run, with how often it happened.
struct MessageBoxReports::Held {
    // The SEQN of the rule running at the time, or 0 outside any rule.
    std::int32_t rule;
    QString procedure;
    int line;
    plat::RuntimeError error;
    int count;
};

MessageBoxReports::MessageBoxReports() = default;
MessageBoxReports::~MessageBoxReports() = default;

// Outside a run the failure is shown at once. During a run it is only kept, since a message box
// for each bad row would hold the run up until it was closed.
void MessageBoxReports::failed(const QString& procedure, int line,
                               const plat::RuntimeError& error) {
    if (!holding_) {
        plat::showMessage(kLibrary, Procedure::standardText(error, procedure, line));
        return;
    }
    // A failure counts as the same when rule, line, procedure, error number and description all
    // agree. A conversion that fails alike in 40 rows of one rule is thus held once with a count
    // of 40, in the place where it first came up.
    for (Held& h : held_) {
        if (h.rule == rule_ && h.line == line && h.procedure == procedure &&
            h.error.number() == error.number() && h.error.description() == error.description()) {
            ++h.count;
            return;
        }
    }
    held_.push_back({rule_, procedure, line, error, 1});
}

// Has to be followed by runFinished, or later failures would be held and not shown; RunAlertRules
// ensures that with its Finish object.
void MessageBoxReports::runStarted() {
    holding_ = true;
    held_.clear();
    rule_ = 0;
}

void MessageBoxReports::runFinished() {
    holding_ = false;
    rule_ = 0;
    // The list is emptied before the first box is shown. Events may run while a box is open, and a
    // run started then clears held_, which must not happen to the list being walked.
    std::vector<Held> held;
    held.swap(held_);
    for (const Held& h : held) {
        QString text = Procedure::standardText(h.error, h.procedure, h.line);
        if (h.count > 1)
            text += plat::kLineBreak +
                    QStringLiteral("(%1 times in this run of the rules)").arg(h.count);
        plat::showMessage(kLibrary, text);
    }
}

// A null rule marks the end of the rules, so failures in reading the output table are filed under
// 0.
void MessageBoxReports::ruleStarted(const AlertRule* rule) {
    rule_ = rule ? rule->lSeqn : 0;
}

QString MessageBoxReports::cancelledText(const AlertRule& rule) {
    return QStringLiteral("The alert rule %1 \"%2\" was cancelled before it ended.")
        .arg(rule.lSeqn)
        .arg(rule.sDescription);
}

// Shown at once even in the middle of a run, unlike a failure, which waits for its end.
void MessageBoxReports::ruleCancelled(const AlertRule& rule) {
    plat::showMessage(kLibrary, cancelledText(rule), plat::MsgButtons::OK,
                      plat::MsgIcon::Exclamation);
}

void MessageBoxReports::tooManyAlerts() {
    plat::showMessage(
        kLibrary,
        QStringLiteral(
            "Critical error!  Exceeded maximum number of alert outputs for this record!"),
        plat::MsgButtons::OK, plat::MsgIcon::Exclamation,
        QStringLiteral("Maximum alerts exceeded"));
}

// Both are used by reference and must outlive this object.
AlertRun::AlertRun(RuleDatabase& database, RunReports& reports)
    : database_(database), reports_(reports) {}

namespace {

// A procedure whose failures go to `reports`.
Procedure reporting(const QString& name, RunReports& reports) {
    // The handler refers to name and reports without copying them, so both must outlive the
    // Procedure. The callers pass the constants above, never a temporary text.
    return Procedure(name, [&name, &reports](const plat::RuntimeError& e, int line) {
        reports.failed(name, line, e);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading the rules

std::vector<AlertRule> AlertRun::ReadAlertRules(const QString& group) {
    std::vector<AlertRule> rules;
    ReadAlertRules(rules, group);
    return rules;
}

void AlertRun::ReadAlertRules(std::vector<AlertRule>& rules, const QString& group) {
    using namespace read_rules;
    Procedure proc = reporting(kReadAlertRules, reports_);
    // Emptied first, so that each early return below leaves no rules from an earlier reading.
    rules.clear();
    plat::db::RowSet rs;
    proc(kOpen,
         [&] { rs = database_.fetch(group.isEmpty() ? kReadRulesSql : readRulesSql(group)); });
    // A failed query has been reported; its closed row set holds no rules.
    if (!rs.isOpen()) return;
    // Stays 0 when counting fails, which then ends the reading just as an empty table does.
    long count = 0;
    proc(kCount, [&] { count = rs.recordCount(); });
    if (count < 1) return;
    // One entry more than there are rows: three rows give four, the last with default values. Its
    // type is empty, so RunAlertRules passes over it.
    rules.resize(static_cast<size_t>(count) + 1);
    // Columns found once; a missing one fails by name on every row, as a lookup by name does.
    const int seqnAt = rs.indexOf(QStringLiteral("SEQN"));
    const int criteriaAt = rs.indexOf(QStringLiteral("CRITERIA"));
    const int descriptionAt = rs.indexOf(QStringLiteral("DESCRIPTION"));
    const int typeAt = rs.indexOf(QStringLiteral("ALERT_TYPE"));
    auto column = [&rs](int at, const char* name) -> const Value& {
        return at >= 0 ? rs.value(at) : rs.value(QLatin1String(name));
    };
    size_t pos = 0;
    while (pos < rules.size() && !rs.eof()) {
        AlertRule& rule = rules[pos];
        // Starts as true so that a SEQN that cannot be read counts as empty. Such a row keeps its
        // place with default values, and having no type it is not run.
        bool empty = true;
        proc(kSeqnEmpty, [&] { empty = column(seqnAt, "SEQN").textOrEmptyIsEmpty(); });
        if (!empty) {
            // Each field is a step of its own, so a NULL description is reported and the type
            // after it is still read.
            proc(kSeqn, [&] { rule.lSeqn = column(seqnAt, "SEQN").toInt32(); });
            proc(kCriteria, [&] { rule.sCriteria = column(criteriaAt, "CRITERIA").toText(); });
            proc(kDescription,
                 [&] { rule.sDescription = column(descriptionAt, "DESCRIPTION").toText(); });
            proc(kType, [&] { rule.sAlertType = column(typeAt, "ALERT_TYPE").toText(); });
        }
        ++pos;
        // A row set that cannot move on would give the same row again for each entry left, so
        // reading stops here.
        if (!proc(kNext, [&] { rs.moveNext(); })) break;
    }
    rs.close();
}

// ---------------------------------------------------------------------------------------------
// Running the rules

bool AlertRun::isRunnableType(const QString& type) {
    // An exact match, case included: "sql" or "SQL " with a blank does not run.
    return type == QLatin1String("SQL") || type == QLatin1String("SQLSilent");
}

bool AlertRun::wantsAutomation(const AlertOutput& a) {
    return a.bAutoAction || a.bAutoClipboard || a.bAutoPopup || a.bPlaySound;
}

// Takes the raw values. Values that are quoted already belong in FillQuoted, as they would be
// quoted twice here.
QString AlertRun::FillPlaceholders(const QString& criteria, const QString& id,
                                   const QString& authId, const QString& url) {
    return FillQuoted(criteria, modSubroutines::SqlText(id), modSubroutines::SqlText(authId),
                      modSubroutines::SqlText(url));
}

QString AlertRun::FillQuoted(const QString& criteria, const QString& qId, const QString& qUser,
                             const QString& qUrl) {
    // Each value stays inside its literal whatever surrounds the placeholder (see
    // plat::LiteralFilling), and text put in is never searched again.
    return RulePlaceholders::fill(criteria, qId, qUser, qUrl);
}

// For clearing a single slot. The overload takes a Procedure from outside, so that the loop over
// all slots makes one instead of one for each slot.
void AlertRun::ClearAlertDetails(int slot) {
    Procedure proc = reporting(kClearAlertDetails, reports_);
    ClearAlertDetails(slot, proc);
}

void AlertRun::ClearAlertDetails(int slot, Procedure& proc) {
    using namespace clear_slot;
    // Unlike plain indexing, at() throws for a slot outside the array instead of writing past it.
    proc(kReset, [&] { aoAlerts_.at(static_cast<size_t>(slot)) = AlertOutput{}; });
    proc(kCleared, [&] { reports_.slotCleared(slot); });
}

void AlertRun::DefaultTooltip(AlertOutput& slot) {
    // A tooltip that the row brought along is kept, so this must run after the row's columns have
    // been assigned.
    if (!slot.sTooltipText.isEmpty()) return;
    // Counts from 1, with 0 for no carriage return. "Call", a carriage return and "today" give 5
    // and the tooltip "Call (more)". A description that starts with the carriage return gives 1
    // and is taken whole, as no text comes before it.
    const qsizetype p = slot.sDescription.indexOf(QChar(13)) + 1;
    if (p > 1)
        slot.sTooltipText = slot.sDescription.left(p - 1) + QStringLiteral(" (more)");
    else
        slot.sTooltipText = slot.sDescription;
}

// Decides on the slot that the reader has just filled. Accepting it means no more than raising the
// count, which makes the next slot current; nothing is copied.
void AlertRun::AcceptSlot(bool& warned, RowTrace* trace) {
    AlertOutput& slot = aoAlerts_[static_cast<size_t>(iAlertCount_)];
    // Traced before the decision, because a dropped slot is cleared and the trace would then hold
    // an empty alert.
    if (trace) {
        trace->alert = slot;
        trace->dropReason = dropReason(slot);
        trace->accepted = trace->dropReason.isEmpty();
        reports_.rowRead(*trace);
    }
    if (slot.sEventType.isEmpty() || slot.sKeyValue.isEmpty() || slot.sKeyword.isEmpty() ||
        slot.sDescription.isEmpty()) {
        // The next row is read into this same slot, and a value that cannot be read leaves its
        // field as it was, so remains of the dropped row would show up in the next one.
        ClearAlertDetails(iAlertCount_);
        return;
    }
    ++iAlertCount_;
    // Every slot is taken: later rows are dropped, and the user is told once per run.
    if (iAlertCount_ > 100 && !warned) {
        // The flag belongs to RunAlertRules, which passes it in for direct rows and output rows
        // alike, so both together give one message.
        warned = true;
        reports_.tooManyAlerts();
    }
}

// Copies the names and raw values of the current row, since the row set moves on while the trace
// is kept. The names keep their own case, unlike those of directColumns.
void AlertRun::traceColumns(const plat::db::RowSet& rs, RowTrace& trace) {
    for (int c = 0; c < rs.fieldCount(); ++c) {
        trace.columns << rs.fieldName(c);
        trace.values.push_back(rs.value(c));
    }
}

// Finds out once for each row set which field a column fills, so that rows need no look-up by
// name. Both lists get an entry for every column, even when its name cannot be read, so one index
// serves the names, the fields and the row set.
AlertRun::DirectColumns AlertRun::directColumns(const plat::db::RowSet& rs, int columns) {
    using namespace run_rules;
    Procedure proc = reporting(kRunAlertRules, reports_);
    DirectColumns out;
    for (int c = 0; c < columns; ++c) {
        QString name;
        proc(kColumnName, [&] { name = rs.fieldName(c).toUpper(); });
        out.names << name;
        out.fields.push_back(fieldForColumn(name));
    }
    return out;
}

void AlertRun::ReadDirectRow(const plat::db::RowSet& rs, const AlertRule& rule, const QString& id,
                             const DirectColumns& columns, RowTrace* trace) {
    using namespace run_rules;
    Procedure proc = reporting(kRunAlertRules, reports_);
    AlertOutput& slot = aoAlerts_[static_cast<size_t>(iAlertCount_)];
    // These three are defaults and have to come before the columns: a column that fills one of the
    // fields replaces the value set here.
    proc(kDirectSeqn, [&] { slot.lSeqn = rule.lSeqn; });
    proc(kDirectEventType, [&] { slot.sEventType = QStringLiteral("ID"); });
    proc(kDirectKeyValue, [&] { slot.sKeyValue = id; });
    for (size_t c = 0; c < columns.fields.size(); ++c) {
        QString text;
        // A value that is not text (NULL) is reported and leaves its field as it was.
        const bool read = proc(kReadColumn, [&] { text = rs.value(static_cast<int>(c)).toText(); });
        const AlertField* field = columns.fields[c];
        // Counts as set when there was nothing to assign, so a column adds one failure at most.
        // After a failed read the assignment is skipped, and lastError still tells of the read.
        const bool set =
            !read || !field || proc(kAssignColumn, [&] { field->assign(slot, Value(text)); });
        if (trace && (!read || !set))
            trace->failures << columns.names[static_cast<qsizetype>(c)] + QStringLiteral(": ") +
                                   proc.lastError()->description();
    }
    proc(kDirectTooltip, [&] { DefaultTooltip(slot); });
}

// Gives a position for each field that has a column, or -1 where the row set lacks it.
// ReadOutputRow steps through kAlertFields with a counter of its own, so both must skip the same
// fields.
std::vector<int> AlertRun::outputColumns(const plat::db::RowSet& rs) {
    static const std::vector<QString> names = [] {
        std::vector<QString> out;
        for (const AlertField& field : kAlertFields)
            if (!field.column.isEmpty()) out.push_back(QString(field.column));
        return out;
    }();
    std::vector<int> at;
    at.reserve(names.size());
    for (const QString& name : names) at.push_back(rs.indexOf(name));
    return at;
}

// Goes from the fields to the columns, the other way round from ReadDirectRow: a missing column is
// a failure here, while a column that no field knows goes unnoticed. Values are assigned as they
// come, without being turned into text first.
void AlertRun::ReadOutputRow(const plat::db::RowSet& rs, const QString& id,
                             const std::vector<int>& columns, RowTrace* trace) {
    using namespace run_rules;
    Procedure proc = reporting(kRunAlertRules, reports_);
    AlertOutput& slot = aoAlerts_[static_cast<size_t>(iAlertCount_)];
    // Marks a row of the output table, where no single rule is known as its source; a column for
    // this field replaces it.
    proc(kOutputSeqn, [&] { slot.lSeqn = -1; });
    proc(kOutputEventType, [&] { slot.sEventType = QStringLiteral("ID"); });
    proc(kOutputKeyValue, [&] { slot.sKeyValue = id; });
    int line = kFirstOutputColumn;
    size_t k = 0;
    for (const AlertField& field : kAlertFields) {
        if (field.column.isEmpty()) continue;
        const int at = columns[k++];
        // A missing column fails by name, as a look-up by name does.
        const bool set = proc(line, [&] {
            field.assign(slot, at >= 0 ? rs.value(at) : rs.value(QString(field.column)));
        });
        if (trace && !set)
            trace->failures << QString(field.column) + QStringLiteral(": ") +
                                   proc.lastError()->description();
        // Raised even when the assignment failed, so that the number tells the column: the first
        // reports 330, the third 350.
        line += 10;
    }
    proc(kOutputTooltip, [&] { DefaultTooltip(slot); });
}

// The order matters: old output rows are deleted and the slots cleared before the first rule,
// because rules may write to the output table, and that table is read only after the last rule.
void AlertRun::RunAlertRules(const std::vector<AlertRule>& rules, const QString& id,
                             const QString& authId, const QString& url) {
    using namespace run_rules;
    Procedure proc = reporting(kRunAlertRules, reports_);
    const bool tracing = reports_.wantsRows();
    reports_.runStarted();
    // A destructor does this so that runFinished is called on each way out, the early returns near
    // the end included.
    struct Finish {
        RunReports& reports;
        ~Finish() { reports.runFinished(); }
    } finish{reports_};
    // Rows this connection left in the output table belong to an earlier record (another
    // member's): when they cannot be deleted, the table is not read in this run at all.
    bool cleared = false;
    proc(kDeleteOwnRows, [&] { cleared = database_.tryExecute(kDeleteOutputSql); });
    proc(kClearSlots, [&] {
        Procedure clear = reporting(kClearAlertDetails, reports_);
        for (int slot = 0; slot < kSlots; ++slot) ClearAlertDetails(slot, clear);
    });
    // The readers write to the slot at this index, so a count from the last run would make this
    // one begin in the middle.
    proc(kResetCount, [&] { iAlertCount_ = 0; });
    ruleTexts_.startRun();
    // The three quoted texts start empty and are set in the steps below, where a failure is
    // reported under its own number.
    RulePlaceholders::Record record{id, authId, url, {}, {}, {}};
    proc(kQuoteId, [&] { record.qId = modSubroutines::SqlText(id); });
    proc(kQuoteUser, [&] {
        record.qUser = modSubroutines::SqlText(authId);
        record.qUrl = modSubroutines::SqlText(url);
    });
    // Values that stand alone in code are bound, so that a rule's text is the same for every
    // record and is compiled once (by the server too); or, switched off, all written in.
    const bool binding = database_.bindsRecordValues();

    bool warned = false;
    RulePlaceholders::Statement statement;
    for (const AlertRule& rule : rules) {
        if (!isRunnableType(rule.sAlertType)) continue;
        proc(kFill, [&] {
            if (binding) {
                ruleTexts_.bind(rule.sCriteria, record, statement);
            } else {
                statement.text =
                    ruleTexts_.fill(rule.sCriteria, record.qId, record.qUser, record.qUrl);
                // The choice of the fetch below goes by this list, so a text with everything
                // written in must not carry values of an earlier rule.
                statement.values.clear();
            }
        });
        plat::db::RowSet rs;
        // Told before the query is opened, so that failures of opening and reading are filed under
        // this rule.
        reports_.ruleStarted(&rule);
        bool cancelled = false;
        proc(kOpenRule, [&] {
            // A rule without any bound value takes the plain fetch, even when binding is on.
            rs = statement.values.empty()
                     ? database_.fetchRule(statement.text, cancelled)
                     : database_.fetchBoundRule(statement.text, statement.values, cancelled);
        });
        if (cancelled) reports_.ruleCancelled(rule);
        int columns = 0;
        proc(kColumns, [&] { columns = rs.isOpen() ? rs.fieldCount() : 0; });
        // A failed query, or a statement that gives no row set, has nothing to read here. What it
        // wrote to the output table is still picked up after the loop.
        if (!rs.isOpen()) continue;
        bool more = true;
        proc(kFirstRow, [&] { more = !rs.eof(); });
        const DirectColumns names = more ? directColumns(rs, columns) : DirectColumns{};
        // The slots are shared by all rules. When they run out, the rules that follow are still
        // executed, but their rows are not read.
        while (more && iAlertCount_ < kSlots) {
            RowTrace trace;
            if (tracing) {
                trace.lSeqn = rule.lSeqn;
                traceColumns(rs, trace);
            }
            ReadDirectRow(rs, rule, id, names, tracing ? &trace : nullptr);
            AcceptSlot(warned, tracing ? &trace : nullptr);
            // Without this way out, a row set that cannot move would fill the remaining slots with
            // copies of one row.
            if (!proc(kNextDirect, [&] { rs.moveNext(); })) break;
            proc(kDirectEnd, [&] { more = !rs.eof(); });
        }
        rs.close();
    }
    reports_.ruleStarted(nullptr);

    if (!cleared) return;
    plat::db::RowSet out;
    proc(kOpenOutput, [&] { out = database_.fetch(kReadOutputSql); });
    if (!out.isOpen()) return;
    bool more = true;
    proc(kFirstOutput, [&] { more = !out.eof(); });
    const std::vector<int> columns = outputColumns(out);
    // Direct rows came first, so the output table gets only the slots they left.
    while (more && iAlertCount_ < kSlots) {
        RowTrace trace;
        if (tracing) {
            trace.outputTable = true;
            trace.lSeqn = -1;
            traceColumns(out, trace);
        }
        ReadOutputRow(out, id, columns, tracing ? &trace : nullptr);
        AcceptSlot(warned, tracing ? &trace : nullptr);
        if (!proc(kNextOutput, [&] { out.moveNext(); })) break;
        proc(kOutputEnd, [&] { more = !out.eof(); });
    }
    out.close();
}

// ---------------------------------------------------------------------------------------------
// Ordering

void AlertRun::SortAlerts() {
    using namespace sort_alerts;
    Procedure proc = reporting(kSortAlerts, reports_);
    // Rank 0 means no rank and goes to the end: 0, 5, 2 becomes 32767, 5, 2 and is sorted to 2, 5,
    // 32767. The new rank stays in the slot afterwards.
    proc(kRankZero, [&] {
        for (AlertOutput& a : aoAlerts_)
            if (a.iRank == 0) a.iRank = 32767;
    });
    proc(kExchange, [&] {
        // A slot of rank 32767 after the last slot of a lower rank never takes part in an
        // exchange (no rank is above it), so the exchanges end there.
        int end = kSlots;
        while (end > 0 && aoAlerts_[end - 1].iRank == 32767) --end;
        // After each pass, place i holds the lowest rank of those not yet placed. Equal ranks can
        // change their order: with ranks 3, 3, 1 the first exchange carries the first 3 to the
        // end, behind the other. A stable sort would therefore show such alerts in a different
        // order.
        for (int i = 0; i < end - 1; ++i)
            for (int j = i + 1; j < end; ++j)
                if (aoAlerts_[j].iRank < aoAlerts_[i].iRank) std::swap(aoAlerts_[i], aoAlerts_[j]);
    });
}

// Fills the slots from a given list instead of a run and resets the others, so no earlier alert
// remains. Alerts beyond the last slot are left out and the count stops at kSlots. Nothing is
// tested for missing fields, and no report is sent.
void AlertRun::setAlerts(const std::vector<AlertOutput>& alerts) {
    for (int slot = 0; slot < kSlots; ++slot)
        aoAlerts_[slot] = slot < static_cast<int>(alerts.size()) ? alerts[slot] : AlertOutput{};
    iAlertCount_ = std::min(static_cast<int>(alerts.size()), kSlots);
}

}  // namespace kiv
