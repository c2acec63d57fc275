// The authorisation ID: the host user's name as the database knows it.
#include "ModulePrivate.h"
#include "modSubroutines.h"

namespace modSubroutines {
namespace {
// Empty on each thread until CalculateAuthID has run there.
thread_local QString t_sAuthID;
}  // namespace

void CalculateAuthID(const QString& userId, const QString& database) {
    if (userId == QLatin1String("sa")) {
        t_sAuthID = QStringLiteral("dbo");
        return;
    }
    // The order matters: with database Sales, anna_Sales_i loses _i first and then _Sales, leaving
    // anna. A suffix that is absent is skipped, so anna_i also gives anna.
    const QString withoutI = RemoveRight(userId, QStringLiteral("_i"));
    t_sAuthID = RemoveRight(withoutI, QStringLiteral("_") + database);
}

QString RemoveRight(const QString& text, const QString& suffix) {
    if (suffix.isEmpty() || suffix.size() > text.size()) return text;
    if (text.endsWith(suffix, Qt::CaseSensitive)) return text.left(text.size() - suffix.size());
    return text;
}

QString sAuthID() {
    return t_sAuthID;
}

void detail::resetAuthID() {
    t_sAuthID.clear();
}

}  // namespace modSubroutines
