// The query helpers: each statement of the controls runs through one of them on the shared
// connection, and each reports its own failures. A failed statement ends its helper: what
// follows it would only fail again on what the failure left.
#include "ModulePrivate.h"
#include "SharedQuery.h"
#include "modSubroutines.h"
#include "platform/BlankTrim.h"
#include "platform/LiteralFilling.h"
#include "platform/db/Engine.h"

namespace modSubroutines {
namespace {

using detail::onSharedConnection;
using plat::Procedure;
using plat::db::CommandOptions;
using plat::db::Connection;
using plat::db::RowSet;

void closeIfOpen(RowSet& rs) {
    if (rs.isOpen()) rs.close();
}

}  // namespace

std::int32_t NumericQuery(const QString& sql) {
    Procedure proc(MODULE_PROCEDURE("NumericQuery"));
    std::int32_t result = 0;
    RowSet rs;
    if (!onSharedConnection(proc, [&](Connection& c) { rs.open(sql, c); })) return result;
    if (proc(120, [&] { rs.moveFirst(); })) proc(130, [&] { result = rs.value(0).toInt32(); });
    proc(140, [&] { closeIfOpen(rs); });
    return result;
}

bool Exec_SQL_No_Return(const QString& sql) {
    Procedure proc(MODULE_PROCEDURE("Exec_SQL_No_Return"));
    const bool ran = onSharedConnection(
        proc, [&](Connection& c) { c.execute(sql, CommandOptions::Unspecified); });
    // A write that ran: the database takes writes again after a full disk.
    if (ran) detail::noteWriteRan();
    return ran;
}

namespace {

QString execSpString(const QString& sql, const std::vector<QString>* values,
                     const QString& objectName) {
    Procedure proc(MODULE_PROCEDURE("Exec_SQL_SP_String"), Procedure::Style::NoSource);
    QString result;
    RowSet rs;
    const QString batch = ExistenceGuarded(sql, objectName);
    if (!onSharedConnection(proc, [&](Connection& c) {
            rs = values ? c.executeBound(batch, *values) : c.execute(batch, CommandOptions::Text);
        }))
        return result;
    proc(120, [&] {
        if (rs.isOpen() && !rs.eof()) result = plat::trimBlanks(rs.value(0).textOrEmpty());
    });
    proc(130, [&] { closeIfOpen(rs); });
    return result;
}

// The overview procedure's call with its two arguments as written.
QString overviewCall(const QString& id, const QString& authId) {
    return QStringLiteral("exec dbo.") + kOverviewProcedure + QLatin1Char(' ') + id +
           QStringLiteral(", ") + authId;
}

}  // namespace

QString Exec_SQL_SP_String(const QString& sql, const QString& objectName) {
    return execSpString(sql, nullptr, objectName);
}

QString Exec_SQL_SP_String(const QString& sql, const std::vector<QString>& values,
                           const QString& objectName) {
    return execSpString(sql, &values, objectName);
}

QStringList FetchStrings(const QString& sql) {
    Procedure proc(MODULE_PROCEDURE("FetchStrings"));
    QStringList result{QString()};
    RowSet rs;
    if (!onSharedConnection(proc, [&](Connection& c) { rs.open(sql, c); })) return result;
    proc(120, [&] {
        QStringList columns;
        for (int i = 0; i < rs.fieldCount(); ++i) columns.append(QString());
        result = columns;
    });
    bool hasRow = false;
    proc(130, [&] {
        hasRow = !rs.eof();
        if (hasRow) rs.moveFirst();
    });
    // A NULL in a column leaves that element empty; the others are still filled.
    if (hasRow) {
        for (int i = 0; i < result.size(); ++i)
            proc(140, [&] { result[i] = plat::trimBlanks(rs.value(i).toText()); });
    }
    proc(150, [&] { closeIfOpen(rs); });
    return result;
}

namespace {

RowSet fetchRS(const QString& sql, const std::vector<QString>* values, bool* cancelled) {
    Procedure proc(MODULE_PROCEDURE("FetchRS"));
    RowSet rs;
    if (cancelled) *cancelled = false;
    onSharedConnection(proc, [&](Connection& c) {
        try {
            if (values)
                rs = c.executeBound(sql, *values);
            else
                rs.open(sql, c);
        } catch (const plat::RuntimeError& e) {
            // A cancellation was asked for (or the time limit set) by the caller, who tells.
            if (!cancelled || e.number() != plat::db::kOperationCancelled) throw;
            *cancelled = true;
        }
    });
    return rs;
}

}  // namespace

RowSet FetchRS(const QString& sql, bool* cancelled) {
    return fetchRS(sql, nullptr, cancelled);
}

RowSet FetchRS(const QString& sql, const std::vector<QString>& values, bool* cancelled) {
    return fetchRS(sql, &values, cancelled);
}

QString ExistenceGuarded(const QString& sql, const QString& objectName) {
    return QStringLiteral("if exists (select 1 from sys.objects where name = ") +
           SqlText(objectName) + QStringLiteral(") begin ") + sql + QStringLiteral(" end");
}

QString OverviewStatement(const QString& id, const QString& authId) {
    return overviewCall(SqlText(id), SqlText(authId));
}

const QString& BoundOverviewStatement() {
    static const QString statement = overviewCall(QStringLiteral("?"), QStringLiteral("?"));
    return statement;
}

QString SqlText(const QString& text) {
    return plat::LiteralFilling::literal(text);
}

}  // namespace modSubroutines
