// The check that the database is the server product and holds the tables and procedures the
// panel needs.
#include "ModulePrivate.h"
#include "modSubroutines.h"
#include "platform/Procedure.h"
#include "platform/RuntimeError.h"

namespace modSubroutines {

namespace {
const QString kServerProduct = QStringLiteral("Microsoft SQL Server");
}  // namespace

// Runs each check even after one has failed. The result starts true and the steps can lower it but
// not raise it, so one failed or unanswered check is enough to refuse the database.
bool ValidateSQLPrerequisites() {
    plat::Procedure proc(MODULE_PROCEDURE("ValidateSQLPrerequisites"));
    bool result = true;
    const bool serverChecked = proc(100, [&] {
        // A failed fetch gives a list of one empty string; the size test below turns that into
        // error 9, and the server then counts as not checked.
        const QStringList info = FetchStrings(QStringLiteral("exec dbo.sp_server_info 1"));
        if (info.size() < 3) throw plat::RuntimeError(9, QStringLiteral("Subscript out of range"));
        if (info[2] != kServerProduct) result = false;
    });
    if (!serverChecked) result = false;
    // The names stand in lower case because the query compares them with lower(name).
    const char* const checks[][2] = {{"U", "tkiv_alertdefinitions"},
                                     {"U", "tkiv_alertoutput"},
                                     {"P", "pkiv_writesystemparams"},
                                     {"P", "pkiv_calculate_fixed_text"}};
    int line = 110;
    for (const auto& check : checks) {
        const QString sql =
            QStringLiteral(
                "select count(*) from dbo.sysobjects where uid = 1 and type = '%1' and "
                "lower(name) = '%2'")
                .arg(QLatin1String(check[0]), QLatin1String(check[1]));
        const bool ran = proc(line, [&] {
            // NumericQuery gives 0 when it fails, so an unanswered count cannot pass for a present
            // object.
            if (NumericQuery(sql) != 1) result = false;
        });
        if (!ran) result = false;
        line += 10;
    }
    return result;
}

}  // namespace modSubroutines
