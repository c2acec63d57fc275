#include "SqlScript.h"

#include <QRegularExpression>

namespace plat::db {

QStringList SqlScript::batches(const QString& script) {
    static const QRegularExpression go(
        QStringLiteral("^[ \\t]*go[ \\t]*\\r?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList result;
    for (const QString& batch : script.split(go))
        if (!batch.trimmed().isEmpty()) result.append(batch);
    return result;
}

}  // namespace plat::db
