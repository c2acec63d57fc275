/*
 * Keeps the API clients in a database table and finds them again by name or by token. Rows are
 * read through one shared select text and turned into ApiClient by one function, so a change to
 * the columns touches both. Tokens are stored and looked up as hashes. The two problem functions
 * only describe what is wrong with a name or a group list; add() does not call them, so its caller
 * has to.
 */
#include "auth/ApiClients.h"

#include "auth/Tokens.h"
#include "platform/LiteralFilling.h"
#include "platform/RuntimeError.h"
#include "platform/db/Connection.h"
#include "platform/db/RowSet.h"

namespace serve {

namespace {

// clientOf() and byToken() read these columns by position: 0 name, 1 hash, 2 groups, 3 enabled, 4
// staff. The trailing blank lets a where or order by clause be appended directly.
const QString kSelect = QStringLiteral(
    "select CLIENT_NAME, TOKEN_HASH, RULE_GROUPS, ENABLED, STAFF from dbo.tkiv_ApiClients ");

// Besides control characters this finds invisible format characters, such as the zero width space
// U+200B, and the Unicode line and paragraph separators.
bool hasControl(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

bool trimmed(const QString& text) {
    return text == text.trimmed();
}

QString literal(const QString& text) {
    return plat::LiteralFilling::literal(text);
}

ApiClient clientOf(const plat::db::RowSet& rs) {
    ApiClient c;
    c.name = rs.value(0).toText();
    // Empty parts are dropped: "A,,B" gives A and B, and an empty column gives no groups at all.
    c.groups = rs.value(2).textOrEmpty().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The two flags default in opposite directions: any text but "0" counts as enabled, while
    // staff needs an explicit "1" or "true".
    c.enabled = rs.value(3).toText().trimmed() != QLatin1String("0");
    const QString staff = rs.value(4).textOrEmpty().trimmed();
    c.staff = staff == QLatin1String("1") ||
              staff.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return c;
}

}  // namespace

ApiClients::ApiClients(plat::db::Connection& connection) : connection_(connection) {}

QString ApiClients::nameProblem(const QString& name) {
    if (name.isEmpty() || name.size() > 50)
        return QStringLiteral("a client name has 1 to 50 characters");
    if (hasControl(name) || !trimmed(name))
        return QStringLiteral(
            "a client name has no control characters and no blanks at either end");
    return {};
}

// Commas are refused because add() joins the groups with them and clientOf() splits there: a group
// "A,B" would come back as the two groups A and B.
QString ApiClients::groupsProblem(const QStringList& groups, bool staff) {
    if (groups.isEmpty() && !staff) return QStringLiteral("a client needs at least one rule group");
    for (const QString& g : groups)
        if (g.isEmpty() || g.size() > 20 || g.contains(QLatin1Char(',')) || hasControl(g) ||
            !trimmed(g))
            return QStringLiteral(
                       "a rule group has 1 to 20 characters, no commas, no control characters and "
                       "no "
                       "blanks at either end: \"%1\"")
                .arg(g);
    return {};
}

QByteArray ApiClients::add(const QString& name, const QStringList& groups, bool staff) {
    // Looks at disabled clients too, so disabling a client does not free its name.
    if (byNameAny(name))
        throw plat::RuntimeError(3604,
                                 QStringLiteral("a client named \"%1\" exists already").arg(name));
    const QByteArray token = Tokens::make();
    // All four values go into one arg() call, which fills the places in a single pass: a "%2"
    // inside a client name stays as it is.
    connection_.execute(
        QStringLiteral("insert into dbo.tkiv_ApiClients (CLIENT_NAME, TOKEN_HASH, RULE_GROUPS, "
                       "ENABLED, STAFF) values (%1, '%2', %3, 1, %4)")
            .arg(literal(name), QString::fromLatin1(Tokens::hash(token)),
                 literal(groups.join(QLatin1Char(','))),
                 staff ? QStringLiteral("1") : QStringLiteral("0")));
    return token;
}

std::vector<ApiClient> ApiClients::list() {
    plat::db::RowSet rs;
    rs.open(kSelect + QStringLiteral("order by CLIENT_NAME"), connection_);
    std::vector<ApiClient> out;
    for (; !rs.eof(); rs.moveNext()) out.push_back(clientOf(rs));
    return out;
}

// Disabling a client that is already disabled also returns true. The row stays in the table.
bool ApiClients::disable(const QString& name) {
    if (!byNameAny(name)) return false;
    connection_.execute(
        QStringLiteral("update dbo.tkiv_ApiClients set ENABLED = 0 where CLIENT_NAME = %1")
            .arg(literal(name)));
    return true;
}

std::optional<ApiClient> ApiClients::byToken(QByteArrayView token) {
    const QByteArray hash = Tokens::hash(token);
    plat::db::RowSet rs;
    rs.open(kSelect + QStringLiteral("where TOKEN_HASH = '%1' and ENABLED = 1")
                          .arg(QString::fromLatin1(hash)),
            connection_);
    // The database finds the row (its comparison may ignore letter case or trailing blanks);
    // the hash it holds must then be exactly this one, compared in constant time.
    for (; !rs.eof(); rs.moveNext())
        if (Tokens::equal(rs.value(1).textOrEmpty().toLatin1(), hash)) return clientOf(rs);
    return std::nullopt;
}

std::optional<ApiClient> ApiClients::byName(const QString& name) {
    std::optional<ApiClient> c = byNameAny(name);
    if (c && !c->enabled) return std::nullopt;
    return c;
}

// Does not filter on ENABLED; byName() adds that check for callers that must not see disabled
// clients.
std::optional<ApiClient> ApiClients::byNameAny(const QString& name) {
    plat::db::RowSet rs;
    rs.open(kSelect + QStringLiteral("where CLIENT_NAME = %1").arg(literal(name)), connection_);
    if (rs.eof()) return std::nullopt;
    return clientOf(rs);
}

}  // namespace serve
