/*
 * Writes an alert answer as JSON for web callers. answer builds each alert's object through alert,
 * lets the caller's extra add to it, then lists the failures. alert takes its picture paths from
 * iconPath and its action from launchAddress, and an empty result from either becomes null, so the
 * keys are present in every alert.
 */
#include "alerts/AlertJson.h"

#include <QJsonArray>
#include <QUrl>

#include "kiv/icons/IconLibrary.h"

namespace serve {

namespace {

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

QString AlertJson::iconPath(int icon, bool twice) {
    // Asked for each size on its own, so an icon may have a path for one size and none for the
    // other.
    if (IconLibrary::pictureFile(icon, twice).isEmpty()) return {};
    return QStringLiteral("/icons/%1%2.png")
        .arg(icon)
        .arg(twice ? QStringLiteral("@2x") : QString());
}

std::optional<QString> AlertJson::launchAddress(const kivdetail::AlertOutput& a) {
    if (a.sActionType != QLatin1String("Launch")) return std::nullopt;
    QString text = a.sActionText.trimmed();
    // Filled in before the address is parsed, so the checks below see the final text: with the key
    // 42, "id={ID}" becomes "id=42". For other event types {ID} stays as written.
    if (a.sEventType == QLatin1String("ID")) text.replace(QStringLiteral("{ID}"), a.sKeyValue);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test drops relative texts and a bare "http:"; the scheme test drops the likes of
    // file: and javascript:.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QJsonObject AlertJson::alert(const kivdetail::AlertOutput& a) {
    QJsonObject o;
    o.insert(QStringLiteral("rank"), a.iRank);
    o.insert(QStringLiteral("icon"), a.iIcon);
    o.insert(QStringLiteral("iconUrl"), textOrNull(iconPath(a.iIcon, false)));
    o.insert(QStringLiteral("iconUrl2x"), textOrNull(iconPath(a.iIcon, true)));
    o.insert(QStringLiteral("keyword"), a.sKeyword);
    o.insert(QStringLiteral("title"), a.sTitleText);
    o.insert(QStringLiteral("description"), a.sDescription);
    o.insert(QStringLiteral("tooltip"), a.sTooltipText);
    // The text alone decides: a description without a text still gives null.
    o.insert(
        QStringLiteral("clipboard"),
        a.sClipboardText.isEmpty()
            ? QJsonValue(QJsonValue::Null)
            : QJsonValue(QJsonObject{{QStringLiteral("text"), a.sClipboardText},
                                     {QStringLiteral("description"), a.sClipboardDescription}}));
    o.insert(QStringLiteral("autoPopup"), a.bAutoPopup);
    o.insert(QStringLiteral("playSound"), a.bPlaySound);
    const std::optional<QString> launch = launchAddress(a);
    o.insert(QStringLiteral("action"),
             launch ? QJsonValue(QJsonObject{{QStringLiteral("type"), QStringLiteral("Launch")},
                                             {QStringLiteral("text"), *launch},
                                             {QStringLiteral("description"), a.sActionDescription}})
                    : QJsonValue(QJsonValue::Null));
    return o;
}

QJsonObject AlertJson::answer(const AlertAnswer& answer, const Extra& extra) {
    QJsonArray alerts;
    int position = 0;
    for (const kivdetail::AlertOutput& a : answer.alerts) {
        QJsonObject o = alert(a);
        // extra may be empty, and calling an empty std::function throws. It must run before the
        // append, which stores a copy of o that later changes would not reach.
        if (extra) extra(a, position, o);
        alerts.append(o);
        ++position;
    }
    QJsonArray failures;
    for (const RuleFailure& f : answer.failures)
        failures.append(QJsonObject{
            {QStringLiteral("rule"), f.rule ? QJsonValue(*f.rule) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("message"), f.message},
            {QStringLiteral("count"), f.count}});
    return QJsonObject{{QStringLiteral("record"), answer.record},
                       {QStringLiteral("group"), answer.group},
                       {QStringLiteral("alerts"), alerts},
                       {QStringLiteral("overflow"), answer.overflow},
                       {QStringLiteral("failures"), failures}};
}

}  // namespace serve
