/*
 * Prepares an alert's SQL statement and passes it on: SqlActionFor trims the action text and
 * decides whether the key value goes in, SqlActionStatement puts it in, and DoActionSQLInContainer
 * sends the finished text to the container.
 */
#include "SqlAction.h"

#include "ItemModule.h"
#include "platform/ActiveControl.h"
#include "platform/LiteralFilling.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

QString SqlActionStatement(const QString& sActionText, const QString& sKeyValue) {
    using plat::LiteralFilling;
    const QString qKey = LiteralFilling::literal(sKeyValue);
    return LiteralFilling::fill(
        sActionText, {{u"{ID}", &qKey, Qt::CaseSensitive, LiteralFilling::InString::Text}});
}

QString SqlActionFor(const AlertOutput& alert) {
    const QString sCommand = trimBlanks(alert.sActionText);
    // The comparison is case-sensitive: for a type of "id" a "{ID}" in the text stays as it
    // stands.
    return alert.sEventType == QLatin1String("ID") ? SqlActionStatement(sCommand, alert.sKeyValue)
                                                   : sCommand;
}

bool DoActionSQLInContainer(const plat::ActiveControl& item, const QString& sSQL) {
    Procedure proc(procName("DoActionSQLInContainer"), Procedure::Style::Silent);
    proc(100,
         [&] { item.requireContainer().call(QStringLiteral("DoActionSQL"), {plat::Value(sSQL)}); });
    return true;
}

}  // namespace kivdetail
