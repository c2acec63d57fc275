// The host's system parameters, read once per connection and kept per thread, and the writing
// of the product's own.
#include <array>
#include <vector>

#include "ConnectionNotices.h"
#include "ModulePrivate.h"
#include "SharedQuery.h"
#include "modSubroutines.h"
#include "platform/LiteralFilling.h"

namespace modSubroutines {
namespace {

using plat::Procedure;
using plat::db::CommandOptions;
using plat::db::Connection;

// One spare empty row follows the loaded ones: three parameters make four rows.
struct ParamCache {
    // Name, value and the name in upper case (the look-up's key), one row per parameter.
    std::vector<std::array<QString, 3>> asSysParams;
    // While false, the next look-up loads the table first; the rows already held are not cleared
    // by it.
    bool bSysParamsLoaded = false;
};

thread_local ParamCache t;

}  // namespace

// Reads past the cache on the connection it is given. It opens no procedure of its own, so an
// error reaches the caller; a name without a row gives an empty string.
QString ReadSystemParam(Connection& connection, const QString& name) {
    plat::db::RowSet rs = connection.execute(
        QStringLiteral("select ShortValue from dbo.System_Params where ParameterName = ") +
        plat::LiteralFilling::literal(name));
    return rs.isOpen() && !rs.eof() ? rs.value(0).textOrEmpty() : QString();
}

void ReloadSystemParams() {
    Procedure proc(MODULE_PROCEDURE("ReloadSystemParams"));
    plat::db::RowSet rs;
    const bool opened = detail::onSharedConnection(proc, [&](Connection& c) {
        rs.open(QStringLiteral("select ParameterName, ShortValue from dbo.System_Params "
                               "order by ParameterName"),
                c);
    });
    if (!opened) {
        connectionNotices().systemParamsUnreadable();
        t.bSysParamsLoaded = false;
        return;
    }
    proc(120, [&] { t.asSysParams.assign(static_cast<size_t>(rs.recordCount()) + 1, {}); });
    size_t row = 0;
    // Both limits are needed: the first keeps the spare row empty, the second stops when fewer
    // rows arrive than were counted.
    while (row + 1 < t.asSysParams.size() && !rs.eof()) {
        proc(130, [&] {
            t.asSysParams[row][0] = rs.value(0).toText();
            t.asSysParams[row][2] = t.asSysParams[row][0].toUpper();
        });
        // The value is a step of its own, so one that cannot be read leaves the row with its name
        // and an empty value.
        proc(140, [&] { t.asSysParams[row][1] = rs.value(1).toText(); });
        // Without this exit a failed move would store the same record again in the next row.
        if (!proc(150, [&] { rs.moveNext(); })) break;
        ++row;
    }
    proc(160, [&] { rs.close(); });
    t.bSysParamsLoaded = true;
}

QString SysParamsValue(const QString& name, const QString& defaultValue) {
    Procedure proc(MODULE_PROCEDURE("SysParamsValue"));
    QString result = defaultValue;
    proc(100, [&] {
        if (!t.bSysParamsLoaded) ReloadSystemParams();
    });
    proc(110, [&] {
        // Both sides are compared in upper case, so the case of the name does not matter.
        // Searching upwards from the end lets the later of two equal names win.
        const QString wanted = name.toUpper();
        // The last row is the empty one past the load; the search starts above it.
        for (auto row = static_cast<std::ptrdiff_t>(t.asSysParams.size()) - 2; row >= 0; --row) {
            const auto& cells = t.asSysParams[static_cast<size_t>(row)];
            if (cells[2] == wanted) {
                result = cells[1];
                break;
            }
        }
    });
    return result;
}

void WriteSysParams(const QString& name, const QString& value) {
    Procedure proc(MODULE_PROCEDURE("WriteSysParams"));
    const QString sql = QStringLiteral("exec dbo.pkiv_WriteSystemParams ") + SqlText(name) +
                        QStringLiteral(", ") + SqlText(value);
    proc(100, [&] {
        // SharedConnection gives null when the connection could not be opened again; require turns
        // that into error 91, which fails this step.
        Connection& cn = detail::require(SharedConnection(true));
        detail::fromClient([&] { cn.execute(sql, CommandOptions::Unspecified); });
    });
    // The reload also runs after a failed write, so the cache follows what the database holds and
    // not what was asked for.
    proc(110, [&] { ReloadSystemParams(); });
}

// Drops no rows: the next SysParamsValue on this thread sees the flag and reloads.
void InvalidateSysParams() {
    t.bSysParamsLoaded = false;
}

void detail::resetSystemParams() {
    t = ParamCache{};
}

}  // namespace modSubroutines
