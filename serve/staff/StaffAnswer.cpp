/*
 * Adds the staff-only parts to an answer being built. One function returns a callback that stores
 * an alert's SQL statement and puts the handle into the alert's JSON; the other queries one text
 * for the whole answer. Both first check that the caller is staff with a ticket, and only then
 * read the ticket's fields.
 */
#include "staff/StaffAnswer.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>

#include "Worker.h"
#include "auth/Caller.h"
#include "kiv/data/modSubroutines.h"
#include "platform/BlankTrim.h"
#include "kivdetail/item/ActionType.h"
#include "kivdetail/item/SqlAction.h"
#include "platform/RuntimeError.h"

namespace serve {

bool StaffAnswer::applies(const Caller& caller) {
    return caller.client.staff && caller.ticket.has_value();
}

AlertJson::Extra StaffAnswer::actions(const Caller& caller, const Request& request,
                                      Worker& worker) {
    if (!applies(caller)) return {};
    const QString ticket = request.query.value(QStringLiteral("ticket"));
    const QString user = caller.user;
    // A handle lives as long as its ticket, and at most the service's action lifetime.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The ticket's expiry is in seconds, the store's times in milliseconds. A ticket with 600
    // seconds left and an action lifetime of 900 gives handles of 600 seconds; a lifetime of 300
    // gives 300.
    const qint64 expires = std::min(
        caller.ticket->expires * 1000,
        now + std::chrono::milliseconds(worker.service().settings().actionLifetime).count());
    ActionStore& store = worker.service().actions();
    // The ticket, user and times are copied, so all handles of one answer expire together, but the
    // store is held by reference: the callback must not outlive the service.
    return [ticket, user, now, expires, &store](const kivdetail::AlertOutput& alert, int,
                                                QJsonObject& json) {
        if (kivdetail::normalisedActionType(alert.sActionType) != QLatin1String("SQL")) return;
        const QString statement = kivdetail::SqlActionFor(alert);
        if (statement.isEmpty()) return;
        json.insert(QStringLiteral("action"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("SQL")},
                                {QStringLiteral("description"), alert.sActionDescription},
                                {QStringLiteral("handle"),
                                 store.keep(ticket, user, statement, now, expires)}});
    };
}

void StaffAnswer::addOverview(const Caller& caller, Worker& worker, QJsonObject& answer) {
    if (!applies(caller) || !caller.ticket->group.isEmpty()) return;
    QString text;
    try {
        const QString statement = modSubroutines::ExistenceGuarded(
            modSubroutines::OverviewStatement(caller.ticket->record, caller.user),
            modSubroutines::kOverviewProcedure);
        plat::db::RowSet rows = worker.database().query(statement);
        if (rows.isOpen() && !rows.eof())
            text = plat::trimBlanks(rows.value(0).textOrEmpty());
    } catch (const plat::RuntimeError& e) {
        // toArray gives a copy, so the extended array is put back below; earlier failures are
        // kept, and a missing array starts empty.
        QJsonArray failures = answer.value(QStringLiteral("failures")).toArray();
        failures.append(QJsonObject{{QStringLiteral("rule"), QJsonValue(QJsonValue::Null)},
                                    {QStringLiteral("message"), e.description()},
                                    {QStringLiteral("count"), 1}});
        answer.insert(QStringLiteral("failures"), failures);
    }
    // Also reached when the query failed or gave no row; the text is then empty.
    answer.insert(QStringLiteral("overview"), text);
}

}  // namespace serve
