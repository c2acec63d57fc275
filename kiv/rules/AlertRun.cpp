#include "AlertRun.h"

#include <QElapsedTimer>
#include <utility>

#include "RulePlaceholders.h"
#include "kiv/data/modSubroutines.h"
#include "kivdetail/item/AlertFields.h"
#include "kiv/LogCategories.h"
#include "platform/Procedure.h"

namespace kiv {

using kivdetail::AlertField;
using kivdetail::AlertOutput;
using kivdetail::kAlertFields;
using plat::Procedure;
using plat::Value;

namespace {

// The procedures as error reports name them, each with its statements.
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

// The time a rule takes, from its statement's start to its last row, logged with the rows it
// returned.
class RuleLog {
  public:
    explicit RuleLog(const AlertRule& rule) : seqn_(rule.lSeqn) { timer_.start(); }
    double elapsedMs() const { return static_cast<double>(timer_.nsecsElapsed()) / 1e6; }
    void finished(int rows) const {
        qCDebug(lcRules).nospace() << "rule " << seqn_ << ": " << elapsedMs() << " ms, " << rows
                                   << " rows";
    }

  private:
    std::int32_t seqn_;
    QElapsedTimer timer_;
};

// The field that a column of a returned row fills, by its upper-case name; null for a column
// that is ignored.
const AlertField* fieldForColumn(const QString& name) {
    for (const AlertField& field : kAlertFields)
        if (!field.column.isEmpty() && name == field.column) return &field;
    return nullptr;
}

QString dropReason(const AlertOutput& a) {
    QStringList missing;
    if (a.sEventType.isEmpty()) missing << QStringLiteral("no event type");
    if (a.sKeyValue.isEmpty()) missing << QStringLiteral("no key value");
    if (a.sKeyword.isEmpty()) missing << QStringLiteral("no keyword");
    if (a.sDescription.isEmpty()) missing << QStringLiteral("no description");
    return missing.join(QStringLiteral(", "));
}

}  // namespace

const QString AlertRun::kBindRecordValuesParameter = QStringLiteral("PEVO.KIV.BindRecordValues");

bool AlertRun::bindingSwitchedOn(const QString& parameterValue) {
    return parameterValue.trimmed() != QLatin1String("0");
}

AlertRun::AlertRun(RuleDatabase& database, RunReports& reports)
    : database_(database), reports_(reports) {}

namespace {

// A procedure whose failures go to `reports`.
Procedure reporting(const QString& name, RunReports& reports) {
    return Procedure(name, [&name, &reports](const plat::RuntimeError& e, int line) {
        reports.failed(name, line, e);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Running the rules

bool AlertRun::wantsAutomation(const AlertOutput& a) {
    return a.bAutoAction || a.bAutoClipboard || a.bAutoPopup || a.bPlaySound;
}

QString AlertRun::FillPlaceholders(const QString& criteria, const QString& id,
                                   const QString& authId, const QString& url) {
    // Each value stays inside its literal whatever surrounds the placeholder (see
    // plat::LiteralFilling), and text put in is never searched again.
    return RulePlaceholders::fill(criteria, modSubroutines::SqlText(id),
                                  modSubroutines::SqlText(authId), modSubroutines::SqlText(url));
}

void AlertRun::ClearAlertDetails(int slot) {
    Procedure proc = reporting(kClearAlertDetails, reports_);
    ClearAlertDetails(slot, proc);
}

void AlertRun::ClearAlertDetails(int slot, Procedure& proc) {
    using namespace clear_slot;
    proc(kReset, [&] { aoAlerts_.at(static_cast<size_t>(slot)) = AlertOutput{}; });
    proc(kCleared, [&] { reports_.slotCleared(slot); });
}

void AlertRun::DefaultTooltip(AlertOutput& slot) {
    if (!slot.sTooltipText.isEmpty()) return;
    const qsizetype p = slot.sDescription.indexOf(QChar(13)) + 1;
    if (p > 1)
        slot.sTooltipText = slot.sDescription.left(p - 1) + QStringLiteral(" (more)");
    else
        slot.sTooltipText = slot.sDescription;
}

void AlertRun::AcceptSlot(bool& warned, RowTrace* trace) {
    AlertOutput& slot = aoAlerts_[static_cast<size_t>(iAlertCount_)];
    if (trace) {
        trace->alert = slot;
        trace->dropReason = dropReason(slot);
        trace->accepted = trace->dropReason.isEmpty();
        reports_.rowRead(*trace);
    }
    if (slot.sEventType.isEmpty() || slot.sKeyValue.isEmpty() || slot.sKeyword.isEmpty() ||
        slot.sDescription.isEmpty()) {
        ClearAlertDetails(iAlertCount_);
        return;
    }
    ++iAlertCount_;
    // Every slot is taken: later rows are dropped, and the user is told once per run.
    if (iAlertCount_ >= kSlots && !warned) {
        warned = true;
        reports_.tooManyAlerts();
    }
}

void AlertRun::traceColumns(const plat::db::RowSet& rs, RowTrace& trace) {
    for (int c = 0; c < rs.fieldCount(); ++c) {
        trace.columns << rs.fieldName(c);
        trace.values.push_back(rs.value(c));
    }
}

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
    proc(kDirectSeqn, [&] { slot.lSeqn = rule.lSeqn; });
    proc(kDirectEventType, [&] { slot.sEventType = QStringLiteral("ID"); });
    proc(kDirectKeyValue, [&] { slot.sKeyValue = id; });
    for (size_t c = 0; c < columns.fields.size(); ++c) {
        QString text;
        // A value that is not text (NULL) is reported and leaves its field as it was.
        const bool read = proc(kReadColumn, [&] { text = rs.value(static_cast<int>(c)).toText(); });
        const AlertField* field = columns.fields[c];
        const bool set =
            !read || !field || proc(kAssignColumn, [&] { field->assign(slot, Value(text)); });
        if (trace && (!read || !set))
            trace->failures << columns.names[static_cast<qsizetype>(c)] + QStringLiteral(": ") +
                                   proc.lastError()->description();
    }
    proc(kDirectTooltip, [&] { DefaultTooltip(slot); });
}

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

void AlertRun::ReadOutputRow(const plat::db::RowSet& rs, const QString& id,
                             const std::vector<int>& columns, RowTrace* trace) {
    using namespace run_rules;
    Procedure proc = reporting(kRunAlertRules, reports_);
    AlertOutput& slot = aoAlerts_[static_cast<size_t>(iAlertCount_)];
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
        line += 10;
    }
    proc(kOutputTooltip, [&] { DefaultTooltip(slot); });
}

void AlertRun::RunAlertRules(const std::vector<AlertRule>& rules, const QString& id,
                             const QString& authId, const QString& url) {
    using namespace run_rules;
    Procedure proc = reporting(kRunAlertRules, reports_);
    const bool tracing = reports_.wantsRows();
    reports_.runStarted();
    struct Finish {
        RunReports& reports;
        ~Finish() { reports.runFinished(); }
    } finish{reports_};
    // Rows this connection left in the output table belong to an earlier record (another
    // member's): when they cannot be deleted, the table is not read in this run at all.
    bool cleared = false;
    proc(kDeleteOwnRows, [&] { cleared = database_.tryExecute(RuleStore::kDeleteOutputSql); });
    proc(kClearSlots, [&] {
        Procedure clear = reporting(kClearAlertDetails, reports_);
        for (int slot = 0; slot < kSlots; ++slot) ClearAlertDetails(slot, clear);
    });
    proc(kResetCount, [&] { iAlertCount_ = 0; });
    ruleTexts_.startRun();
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
        if (!RuleStore::isRunnableType(rule.sAlertType)) continue;
        proc(kFill, [&] {
            if (binding) {
                ruleTexts_.bind(rule.sCriteria, record, statement);
            } else {
                statement.text =
                    ruleTexts_.fill(rule.sCriteria, record.qId, record.qUser, record.qUrl);
                statement.values.clear();
            }
        });
        plat::db::RowSet rs;
        reports_.ruleStarted(&rule);
        bool cancelled = false;
        const RuleLog log(rule);
        proc(kOpenRule, [&] {
            rs = statement.values.empty()
                     ? database_.fetchRule(statement.text, cancelled)
                     : database_.fetchBoundRule(statement.text, statement.values, cancelled);
        });
        if (cancelled) {
            qCInfo(lcRules) << "rule" << rule.lSeqn << "cancelled after" << log.elapsedMs()
                            << "ms";
            reports_.ruleCancelled(rule);
        }
        int columns = 0;
        proc(kColumns, [&] { columns = rs.isOpen() ? rs.fieldCount() : 0; });
        if (!rs.isOpen()) {
            log.finished(0);
            continue;
        }
        int rowsRead = 0;
        bool more = true;
        proc(kFirstRow, [&] { more = !rs.eof(); });
        const DirectColumns names = more ? directColumns(rs, columns) : DirectColumns{};
        while (more && iAlertCount_ < kSlots) {
            RowTrace trace;
            if (tracing) {
                trace.lSeqn = rule.lSeqn;
                traceColumns(rs, trace);
            }
            ++rowsRead;
            ReadDirectRow(rs, rule, id, names, tracing ? &trace : nullptr);
            AcceptSlot(warned, tracing ? &trace : nullptr);
            if (!proc(kNextDirect, [&] { rs.moveNext(); })) break;
            proc(kDirectEnd, [&] { more = !rs.eof(); });
        }
        rs.close();
        log.finished(rowsRead);
    }
    reports_.ruleStarted(nullptr);

    if (!cleared) return;
    plat::db::RowSet out;
    proc(kOpenOutput, [&] { out = database_.fetch(RuleStore::kReadOutputSql); });
    if (!out.isOpen()) return;
    bool more = true;
    proc(kFirstOutput, [&] { more = !out.eof(); });
    const std::vector<int> columns = outputColumns(out);
    int outputRows = 0;
    while (more && iAlertCount_ < kSlots) {
        RowTrace trace;
        if (tracing) {
            trace.outputTable = true;
            trace.lSeqn = -1;
            traceColumns(out, trace);
        }
        ++outputRows;
        ReadOutputRow(out, id, columns, tracing ? &trace : nullptr);
        AcceptSlot(warned, tracing ? &trace : nullptr);
        if (!proc(kNextOutput, [&] { out.moveNext(); })) break;
        proc(kOutputEnd, [&] { more = !out.eof(); });
    }
    out.close();
    qCDebug(lcRules) << "output table:" << outputRows << "rows";
}

// ---------------------------------------------------------------------------------------------
// Ordering

void AlertRun::SortAlerts() {
    using namespace sort_alerts;
    Procedure proc = reporting(kSortAlerts, reports_);
    proc(kRankZero, [&] {
        for (AlertOutput& a : aoAlerts_)
            if (a.iRank == 0) a.iRank = 32767;
    });
    proc(kExchange, [&] {
        // A slot of rank 32767 after the last slot of a lower rank never takes part in an
        // exchange (no rank is above it), so the exchanges end there.
        int end = kSlots;
        while (end > 0 && aoAlerts_[end - 1].iRank == 32767) --end;
        for (int i = 0; i < end - 1; ++i)
            for (int j = i + 1; j < end; ++j)
                if (aoAlerts_[j].iRank < aoAlerts_[i].iRank) std::swap(aoAlerts_[i], aoAlerts_[j]);
    });
}

void AlertRun::setAlerts(const std::vector<AlertOutput>& alerts) {
    for (int slot = 0; slot < kSlots; ++slot)
        aoAlerts_[slot] = slot < static_cast<int>(alerts.size()) ? alerts[slot] : AlertOutput{};
    iAlertCount_ = std::min(static_cast<int>(alerts.size()), kSlots);
}

}  // namespace kiv
