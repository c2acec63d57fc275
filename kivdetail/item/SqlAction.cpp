#include "SqlAction.h"

#include "ItemModule.h"
#include "platform/ActiveControl.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

QString SqlActionStatement(const QString& sActionText, const QString& sKeyValue) {
    return QString(sActionText)
        .replace(QStringLiteral("{ID}"),
                 QString(sKeyValue).replace(QLatin1Char('\''), QStringLiteral("''")));
}

bool DoActionSQLInContainer(const plat::ActiveControl& item, const QString& sSQL) {
    Procedure proc(procName("DoActionSQLInContainer"), Procedure::Style::Silent);
    proc(100,
         [&] { item.requireContainer().call(QStringLiteral("DoActionSQL"), {plat::Value(sSQL)}); });
    return true;
}

}  // namespace kivdetail
