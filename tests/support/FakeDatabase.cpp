/*
 * Plays a database server in memory, so that code using connections can be tested without an
 * engine. After install, connections made by the factory are FakeConnections bound to one
 * FakeDatabase. Opening checks queued failures and the connection string; execute logs a statement
 * and passes it to run, which tries the scripted answers, then the built-in statements over
 * objects_ and params_, and last the fallback. Tests prepare the answers beforehand and read the
 * log afterwards.
 */
#include "support/FakeDatabase.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "support/FakeConnection.h"

namespace test {
namespace {

const QString kSource = QStringLiteral("FakeDatabase");

plat::RuntimeError engineError(long number, const QString& description) {
    return plat::RuntimeError(number, description, kSource);
}

}  // namespace

FakeDatabase::FakeDatabase() {
    // The objects present at the start, each with the type and owner number that the count query
    // in run compares. Type U is a table and P a procedure.
    objects_ = {{QStringLiteral("tkiv_AlertDefinitions"), QStringLiteral("U"), 1},
                {QStringLiteral("tkiv_AlertOutput"), QStringLiteral("U"), 1},
                {QStringLiteral("pkiv_WriteSystemParams"), QStringLiteral("P"), 1},
                {QStringLiteral("pkiv_calculate_fixed_text"), QStringLiteral("P"), 1},
                {QStringLiteral("System_Params"), QStringLiteral("U"), 1},
                {QStringLiteral("Gen_Tables"), QStringLiteral("U"), 1},
                {QStringLiteral("Users"), QStringLiteral("U"), 1}};
}

std::shared_ptr<FakeDatabase> FakeDatabase::install() {
    auto database = std::make_shared<FakeDatabase>();
    // The maker holds only a weak pointer, so the factory does not keep the database alive. Each
    // connection holds a strong one, so the database lasts until the test and its connections have
    // let go; after that, making a connection raises an error.
    std::weak_ptr<FakeDatabase> weak = database;
    plat::db::ConnectionFactory::setMaker([weak]() -> std::unique_ptr<plat::db::Connection> {
        auto strong = weak.lock();
        if (!strong) throw plat::RuntimeError::cannotCreateObject();
        return std::make_unique<FakeConnection>(strong);
    });
    return database;
}

void FakeDatabase::uninstall() {
    plat::db::ConnectionFactory::setMaker({});
}

void FakeDatabase::respond(const QString& sql, QStringList columns, Rows rows) {
    // The whole statement text is the key, so a different space or letter case is a different
    // statement. An answer is not used up: it serves each execution until another call for the
    // same text replaces it.
    scripted_[sql] = Scripted{plat::db::RowSet(std::move(columns), std::move(rows)), std::nullopt};
}

void FakeDatabase::respondNoResult(const QString& sql) {
    scripted_[sql] = Scripted{plat::db::RowSet(), std::nullopt};
}

void FakeDatabase::fail(const QString& sql, long number, const QString& description) {
    scripted_[sql] = Scripted{std::nullopt, std::make_pair(number, description)};
}

void FakeDatabase::setFallback(
    std::function<std::optional<plat::db::RowSet>(const QString& sql)> fallback) {
    fallback_ = std::move(fallback);
}

void FakeDatabase::removeObject(const QString& name) {
    // Afterwards the count query gives 0 for this name, and a statement guarded by "if exists"
    // skips its body.
    std::erase_if(objects_, [&](const SysObject& o) {
        return o.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void FakeDatabase::setParam(const QString& name, const QString& value) {
    // Names match without regard to case, and the first spelling stays: setting "A.b" and then
    // "a.B" leaves one entry named "A.b" with the new value.
    for (auto& [n, v] : params_) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    params_.emplace_back(name, value);
}

std::optional<QString> FakeDatabase::param(const QString& name) const {
    for (const auto& [n, v] : params_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return std::nullopt;
}

void FakeDatabase::failNextOpen(long number, const QString& description) {
    // Failures queue up, and each opening uses one, in the order given; when none are left,
    // openings work again.
    openFailures_.emplace_back(number, description);
}

void FakeDatabase::loseConnection() {
    // Drops the connections without a call to close, so the next execute on each raises the
    // closed-connection error.
    for (FakeConnection* c : connections_) c->setOpen(false);
}

void FakeDatabase::detach(FakeConnection* connection) {
    std::erase(connections_, connection);
}

QStringList FakeDatabase::statements() const {
    QStringList texts;
    for (const Executed& e : executed_) texts.append(e.sql);
    // The bodies of guarded statements come after all the direct ones, not beside their guards: a
    // guard G around X, followed by B, is listed as G, B, X.
    texts.append(innerStatements_);
    return texts;
}

void FakeDatabase::clearLog() {
    executed_.clear();
    innerStatements_.clear();
    openedWith_.clear();
}

// Collects the quoted strings of a statement in order, without their quotes: from 'it''s', 'x'
// come it's and x. A string that is never closed runs to the end of the text and is still
// included.
QStringList FakeDatabase::literals(const QString& sql) {
    QStringList texts;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != QLatin1Char('\'')) continue;
        QString text;
        // Both loops share i. The inner one stops on the closing quote, and the outer step moves
        // past it, so that quote is not taken for a new opening.
        for (++i; i < sql.size(); ++i) {
            if (sql[i] == QLatin1Char('\'')) {
                if (i + 1 < sql.size() && sql[i + 1] == QLatin1Char('\'')) {
                    text += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                break;
            }
            text += sql[i];
        }
        texts.append(text);
    }
    return texts;
}

void FakeDatabase::open(FakeConnection& connection, const QString& connectionString) {
    // Recorded before any check, so refused openings appear in the log too.
    openedWith_.append(connectionString);
    lastConnectionTimeout_ = connection.connectionTimeout();
    lastCommandTimeout_ = connection.commandTimeout();
    if (!openFailures_.empty()) {
        // The failure is copied out first, because pop_front destroys the queue's own entry.
        const auto [number, description] = openFailures_.front();
        openFailures_.pop_front();
        throw engineError(number, description);
    }
    // The entry needs a semicolon on both sides, so it is not found as the first or last part of
    // the string. A missing entry and an empty name both capture nothing and fail alike.
    static const QRegularExpression dataSource(QStringLiteral(";Data Source=([^;]*);"));
    if (dataSource.match(connectionString).captured(1).isEmpty())
        throw engineError(-2147467259,
                          QStringLiteral("[unixODBC][Driver Manager]Data source name not found "
                                         "and no default driver specified"));
    connection.setOpen(true);
    connection.setMessages(openMessages_);
}

plat::db::RowSet FakeDatabase::execute(const QString& sql, plat::db::CommandOptions options) {
    // Logged before it runs, so a statement that raises an error is recorded as well.
    executed_.push_back({sql, options});
    return run(sql);
}

plat::db::RowSet FakeDatabase::run(const QString& sql) {
    // Scripted answers come first, which lets a test override the built-in statements below.
    if (auto it = scripted_.find(sql); it != scripted_.end()) {
        if (it->second.error) throw engineError(it->second.error->first, it->second.error->second);
        return *it->second.result;
    }

    // Recognises a statement that runs only if a named object exists. The dot also matches line
    // breaks, so the body may span several lines.
    static const QRegularExpression guard(
        QStringLiteral("^if exists \\(select 1 from sys\\.objects where name = ('(?:[^']|'')*')\\) "
                       "begin (.*) end$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = guard.match(sql); m.hasMatch()) {
        const QString name = literals(m.captured(1)).value(0);
        const bool exists = std::any_of(objects_.begin(), objects_.end(), [&](const SysObject& o) {
            return o.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!exists) return {};
        // The body is logged apart from executed_ and goes back through run, so it can have a
        // scripted answer of its own. With the object missing, it is neither logged nor run.
        innerStatements_.append(m.captured(2));
        return run(m.captured(2));
    }

    static const QRegularExpression count(QStringLiteral(
        "^select count\\(\\*\\) from dbo\\.sysobjects where uid = (\\d+) and type = '(\\w+)' and "
        "lower\\(name\\) = '([^']*)'$"));
    if (const auto m = count.match(sql); m.hasMatch()) {
        const int uid = m.captured(1).toInt();
        const long n = std::count_if(objects_.begin(), objects_.end(), [&](const SysObject& o) {
            // Only the stored name is put in lower case, as the query does with its column:
            // 'users' finds Users, but 'Users' finds nothing.
            return o.uid == uid && o.type == m.captured(2) && o.name.toLower() == m.captured(3);
        });
        return plat::db::RowSet({QString()}, {{plat::Value(n)}});
    }

    if (sql == QLatin1String("exec dbo.sp_server_info 1"))
        return plat::db::RowSet(
            {QStringLiteral("attribute_id"), QStringLiteral("attribute_name"),
             QStringLiteral("attribute_value")},
            {{plat::Value(1), plat::Value("DBMS_NAME"), plat::Value(serverProduct_)}});

    if (sql == QLatin1String("select ParameterName, ShortValue from dbo.System_Params order by "
                             "ParameterName")) {
        // Sorts a copy, so params_ itself keeps the order in which the names were added.
        auto sorted = params_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        Rows rows;
        for (const auto& [n, v] : sorted) rows.push_back({plat::Value(n), plat::Value(v)});
        return plat::db::RowSet({QStringLiteral("ParameterName"), QStringLiteral("ShortValue")},
                                std::move(rows));
    }

    if (sql.startsWith(QLatin1String("exec dbo.pkiv_WriteSystemParams "))) {
        const QStringList args = literals(sql);
        if (args.size() != 2)
            throw engineError(-2147217900,
                              QStringLiteral("Procedure or function pkiv_WriteSystemParams has "
                                             "too many arguments specified."));
        // Stored through setParam, so both param and the select above see the new value.
        setParam(args[0], args[1]);
        return {};
    }

    // An empty optional from the fallback means that it has no answer. An unknown statement then
    // gives a default RowSet instead of an error.
    if (fallback_)
        if (auto result = fallback_(sql)) return *result;
    return {};
}

}  // namespace test
