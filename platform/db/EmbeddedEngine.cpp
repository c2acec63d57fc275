#include "EmbeddedEngine.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "../RuntimeError.h"
#include "SqlScript.h"
#include "TsqlTokenizer.h"

namespace plat::db {
namespace {

using Kind = TsqlToken::Kind;
using T = TsqlTokenizer;

// The numbers the provider gives a failed statement and a failed connection.
constexpr long kStatementError = -2147217900;  // 0x80040E14
constexpr long kConnectError = -2147467259;    // 0x80004005
constexpr int kMaxNesting = 32;

// Engine tables: connection numbers (AUTOINCREMENT, so a number is never handed out twice, also
// across processes) and the procedures' definitions. The first number is 51, as on a server.
const char* const kSetupSql =
    "create table if not exists kivsys_sessions (spid integer primary key autoincrement, "
    "started text not null);"
    "create table if not exists kivsys_procedures (name text primary key collate nocase, "
    "definition text not null);"
    "insert into sqlite_sequence (name, seq) select 'kivsys_sessions', 50 where not exists "
    "(select 1 from sqlite_sequence where name = 'kivsys_sessions');";

// Catalog views, per connection (temporary, so nothing of them is stored in the file).
const char* const kCatalogSql =
    "create temp view sysobjects as "
    "select name collate nocase as name, case type when 'table' then 'U' when 'view' then 'V' "
    "else 'TR' end as type, case type when 'table' then 'U' when 'view' then 'V' else 'TR' end "
    "as xtype, 1 as uid from dbo.sqlite_master where type in ('table', 'view', 'trigger') and "
    "name not like 'sqlite!_%' escape '!' and name not like 'kivsys!_%' escape '!' "
    "union all select name collate nocase, 'P', 'P', 1 from dbo.kivsys_procedures;"
    "create temp view kivsys_objects as select name, type, 1 as schema_id from temp.sysobjects;";

struct Literal {
    enum class Type { Null, Int, Real, Text } type = Type::Null;
    long long i = 0;
    double d = 0;
    std::string s;
};

using Scope = std::vector<std::pair<std::string, Literal>>;  // lower-case names without '@'

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const Literal* lookup(const Scope& scope, const std::string& name) {
    for (const auto& [n, v] : scope)
        if (n == name) return &v;
    return nullptr;
}

void bindLiteral(sqlite3_stmt* st, int index, const Literal& v) {
    switch (v.type) {
        case Literal::Type::Null:
            sqlite3_bind_null(st, index);
            break;
        case Literal::Type::Int:
            sqlite3_bind_int64(st, index, v.i);
            break;
        case Literal::Type::Real:
            sqlite3_bind_double(st, index, v.d);
            break;
        case Literal::Type::Text:
            sqlite3_bind_text(st, index, v.s.data(), static_cast<int>(v.s.size()),
                              SQLITE_TRANSIENT);
            break;
    }
}

Value columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
            return Value(static_cast<long long>(sqlite3_column_int64(st, c)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(st, c));
        case SQLITE_NULL:
            return Value();
        case SQLITE_BLOB:
            return Value(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                           sqlite3_column_bytes(st, c)));
        default:
            return Value(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                  sqlite3_column_bytes(st, c)));
    }
}

bool execSimple(sqlite3* db, const char* sql, QString* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
    sqlite3_free(msg);
    return false;
}

bool hasEngineTables(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db,
                           "select count(*) from dbo.sqlite_master where type = 'table' and name "
                           "in ('kivsys_sessions', 'kivsys_procedures')",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        ok = sqlite3_column_int(st, 0) == 2;
    sqlite3_finalize(st);
    return ok;
}

int progressDeadline(void* deadline) {
    return std::chrono::steady_clock::now() >
                   *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

// SQL Server's LEN: characters without trailing blanks.
void lenFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                  sqlite3_value_bytes(argv[0]));
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    sqlite3_result_int64(ctx, n);
}

// SQL Server's GETDATE: local date and time.
void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select datetime('now', 'localtime')", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), -1,
                            SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

QString versionText() {
    return QStringLiteral("Microsoft SQL Server (embedded, SQLite %1)")
        .arg(QString::fromUtf8(sqlite3_libversion()));
}

bool isStatementStart(std::string_view sql, const TsqlToken& t) {
    static const char* const words[] = {"select",  "insert", "update",   "delete", "exec",
                                        "execute", "begin",  "if",       "create", "drop",
                                        "with",    "set",    "declare",  "return", "print",
                                        "alter",   "commit", "rollback", "pragma"};
    for (const char* w : words)
        if (T::isWord(sql, t, w)) return true;
    return false;
}

// Prepared statements this connection keeps for reuse. A forced refresh runs the same texts again
// and again, and preparing is a good part of a small query's cost. SQLite prepares a kept
// statement again by itself when the schema has changed (also by another process).
constexpr size_t kKeptStatements = 256;

}  // namespace

struct EmbeddedEngine::StatementCache {
    struct Entry {
        sqlite3_stmt* st = nullptr;
        size_t length = 0;  // of the text the statement was prepared from
        bool inUse = false;
    };
    std::unordered_map<std::string, Entry> entries;
    // Texts run once so far (by hash): a text is kept from its second run on, so that texts
    // that never come again (another record's rules) cost no more than without keeping.
    std::unordered_set<size_t> seen;
    unsigned random = 2463534242u;

    // Drops one statement that is not in use, picked at random: under a cyclic use of more texts
    // than are kept, a random choice still leaves some hits where the oldest-first one has none.
    void evictOne() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        const size_t buckets = entries.bucket_count();
        for (size_t n = 0; n < buckets; ++n) {
            const size_t b = (random + n) % buckets;
            for (auto it = entries.begin(b); it != entries.end(b); ++it) {
                if (it->second.inUse) continue;
                sqlite3_finalize(it->second.st);
                entries.erase(it->first);
                return;
            }
        }
    }
    void clear() {
        for (auto& [text, entry] : entries) sqlite3_finalize(entry.st);
        entries.clear();
        seen.clear();
    }
};

namespace {

// A statement while it runs: a kept one is reset (releasing its locks) and its values cleared
// when done, any other finalized.
class StatementLease {
  public:
    StatementLease() = default;
    StatementLease(sqlite3_stmt* st, bool* inUse) : st_(st), inUse_(inUse) {}
    StatementLease(StatementLease&& other) noexcept
        : st_(std::exchange(other.st_, nullptr)), inUse_(other.inUse_) {}
    StatementLease& operator=(StatementLease&&) = delete;
    ~StatementLease() {
        if (!st_) return;
        if (inUse_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
            *inUse_ = false;
        } else {
            sqlite3_finalize(st_);
        }
    }
    sqlite3_stmt* get() const { return st_; }

  private:
    sqlite3_stmt* st_ = nullptr;
    bool* inUse_ = nullptr;
};

}  // namespace

// Runs one batch: splits it into the T-SQL units (if, blocks, exec, create procedure) and plain
// SQLite statements, rewrites each statement just before it runs, and keeps the first result
// that has columns.
struct EmbeddedEngine::Batch {
    struct Source {
        std::string text;
        std::vector<TsqlToken> toks;
    };

    EmbeddedEngine& engine;
    std::vector<DriverMessage>& messages;
    std::optional<RowSet> result;
    int nesting = 0;
    // When set, every statement's outcome goes here instead (executeAll).
    std::vector<StatementResult>* all = nullptr;

    [[noreturn]] void fail(long native, const QString& text) {
        messages.push_back({native, text, native, {}});
        throw RuntimeError(kStatementError, text);
    }
    [[noreturn]] void failSqlite() {
        const int code = sqlite3_extended_errcode(engine.db_);
        if ((code & 0xff) == SQLITE_INTERRUPT) fail(code, QStringLiteral("Query timeout expired"));
        fail(code, QString::fromUtf8(sqlite3_errmsg(engine.db_)));
    }
    [[noreturn]] void syntaxError(const Source& src, size_t k) {
        const QString near = k < src.toks.size()
                                 ? QString::fromUtf8(src.text.data() + src.toks[k].begin,
                                                     src.toks[k].end - src.toks[k].begin)
                                 : QStringLiteral("end of batch");
        fail(102, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
    }

    static bool kw(const Source& s, size_t k, size_t e, const char* word) {
        return k < e && T::isWord(s.text, s.toks[k], word);
    }
    static bool punct(const Source& s, size_t k, size_t e, char c) {
        return k < e && T::isPunct(s.text, s.toks[k], c);
    }

    // Reads a possibly qualified name (`dbo.name`, `[dbo].[name]`) from position `k` and
    // leaves `k` after it; returns its last part, or empty text when there is no name.
    static std::string objectName(const Source& s, size_t& k, size_t e) {
        std::string name;
        while (k < e && (s.toks[k].kind == Kind::Word || s.toks[k].kind == Kind::QuotedName)) {
            name = T::name(s.text, s.toks[k]);
            ++k;
            if (punct(s, k, e, '.'))
                ++k;
            else
                break;
        }
        return name;
    }

    void runText(std::string text, const Scope& scope) {
        Source src{std::move(text), {}};
        src.toks = T::tokenize(src.text);
        for (const SqlScript::Range& r : SqlScript::ranges(src.text, src.toks))
            for (int i = 0; i < r.repeat; ++i) runUnits(src, r.firstToken, r.endToken, scope);
    }

    void runUnits(const Source& s, size_t i, size_t e, const Scope& scope) {
        while (i < e) {
            if (punct(s, i, e, ';')) {
                ++i;
                continue;
            }
            const size_t next = unitEnd(s, i, e);
            runUnit(s, i, next, scope);
            i = next;
        }
    }

    bool blockStart(const Source& s, size_t k, size_t e) const {
        if (!kw(s, k, e, "begin") || k + 1 >= e) return false;
        return !(kw(s, k + 1, e, "tran") || kw(s, k + 1, e, "transaction") ||
                 kw(s, k + 1, e, "deferred") || kw(s, k + 1, e, "immediate") ||
                 kw(s, k + 1, e, "exclusive") || punct(s, k + 1, e, ';'));
    }
    bool transactionStatement(const Source& s, size_t k, size_t e) const {
        return (kw(s, k, e, "begin") || kw(s, k, e, "commit") || kw(s, k, e, "rollback")) &&
               (kw(s, k + 1, e, "tran") || kw(s, k + 1, e, "transaction"));
    }
    bool createProcedure(const Source& s, size_t k, size_t e) const {
        if (!kw(s, k, e, "create") && !kw(s, k, e, "alter")) return false;
        ++k;
        if (kw(s, k, e, "or") && kw(s, k + 1, e, "alter")) k += 2;
        return kw(s, k, e, "procedure") || kw(s, k, e, "proc");
    }
    // `set nocount on`, `set ansi_nulls off` and the like.
    bool sessionOption(const Source& s, size_t k, size_t e) const {
        return kw(s, k, e, "set") && k + 2 < e && s.toks[k + 1].kind == Kind::Word &&
               (kw(s, k + 2, e, "on") || kw(s, k + 2, e, "off"));
    }
    bool dropProcedure(const Source& s, size_t k, size_t e) const {
        return kw(s, k, e, "drop") && (kw(s, k + 1, e, "procedure") || kw(s, k + 1, e, "proc"));
    }

    size_t matchingEnd(const Source& s, size_t i, size_t e) {
        int depth = 0, cases = 0;
        for (size_t k = i; k < e; ++k) {
            if (blockStart(s, k, e)) {
                ++depth;
            } else if (kw(s, k, e, "case")) {
                ++cases;
            } else if (kw(s, k, e, "end")) {
                if (cases > 0) {
                    --cases;
                } else if (--depth == 0) {
                    return k;
                }
            }
        }
        syntaxError(s, e);
    }

    size_t conditionEnd(const Source& s, size_t i, size_t e) {
        int depth = 0;
        for (size_t k = i; k < e; ++k) {
            if (punct(s, k, e, '('))
                ++depth;
            else if (punct(s, k, e, ')'))
                --depth;
            else if (depth == 0 && k > i && isStatementStart(s.text, s.toks[k]))
                return k;
        }
        syntaxError(s, e);
    }

    size_t unitEnd(const Source& s, size_t i, size_t e) {
        if (kw(s, i, e, "if")) {
            const size_t c = conditionEnd(s, i + 1, e);
            size_t t = unitEnd(s, c, e);
            size_t k = t;
            while (punct(s, k, e, ';')) ++k;
            if (kw(s, k, e, "else")) {
                if (k + 1 >= e) syntaxError(s, k);
                return unitEnd(s, k + 1, e);
            }
            return t;
        }
        if (blockStart(s, i, e)) return matchingEnd(s, i, e) + 1;
        if (createProcedure(s, i, e)) return e;
        if (kw(s, i, e, "exec") || kw(s, i, e, "execute"))
            return parseExec(s, i, e, nullptr, nullptr, nullptr);
        if (sessionOption(s, i, e)) return i + 3;
        if (kw(s, i, e, "print")) {
            if (i + 1 >= e ||
                !(s.toks[i + 1].kind == Kind::String || s.toks[i + 1].kind == Kind::Number ||
                  s.toks[i + 1].kind == Kind::Parameter))
                syntaxError(s, i + 1);
            return i + 2;
        }
        if (transactionStatement(s, i, e)) {
            size_t k = i + 2;
            if (k < e && (s.toks[k].kind == Kind::Word || s.toks[k].kind == Kind::QuotedName) &&
                !isStatementStart(s.text, s.toks[k]) && !kw(s, k, e, "end") && !kw(s, k, e, "else"))
                ++k;
            return k;
        }
        return plainEnd(s, i, e);
    }

    // End of a plain SQLite statement: the next ";" outside parentheses, or the start of a
    // T-SQL unit that may follow without one.
    size_t plainEnd(const Source& s, size_t i, size_t e) {
        const bool trigger =
            kw(s, i, e, "create") && (kw(s, i + 1, e, "trigger") ||
                                      ((kw(s, i + 1, e, "temp") || kw(s, i + 1, e, "temporary")) &&
                                       kw(s, i + 2, e, "trigger")));
        const bool insert = kw(s, i, e, "insert") || kw(s, i, e, "replace");
        const bool with = kw(s, i, e, "with");
        bool values = false, selected = false;
        int depth = 0, cases = 0, blocks = 0;
        for (size_t k = i; k < e; ++k) {
            const TsqlToken& t = s.toks[k];
            if (t.kind == Kind::Punct) {
                const char c = s.text[t.begin];
                if (c == '(')
                    ++depth;
                else if (c == ')')
                    --depth;
                else if (c == ';' && depth == 0 && blocks == 0)
                    return k;
                continue;
            }
            if (depth > 0 || t.kind != Kind::Word) continue;
            if (k > i && blocks == 0 && cases == 0) {
                if (kw(s, k, e, "exec") || kw(s, k, e, "execute") || kw(s, k, e, "else") ||
                    kw(s, k, e, "end"))
                    return k;
                if (kw(s, k, e, "if")) {
                    const TsqlToken& p = s.toks[k - 1];
                    if (!(T::isWord(s.text, p, "table") || T::isWord(s.text, p, "index") ||
                          T::isWord(s.text, p, "view") || T::isWord(s.text, p, "trigger") ||
                          T::isWord(s.text, p, "procedure") || T::isWord(s.text, p, "proc")))
                        return k;
                }
                if (!trigger && !with && impliedStart(s, i, k, e, values || selected)) return k;
                if (insert && kw(s, k, e, "select")) selected = true;
            }
            if (kw(s, k, e, "case")) {
                ++cases;
            } else if (kw(s, k, e, "end")) {
                if (cases > 0)
                    --cases;
                else if (blocks > 0)
                    --blocks;
            } else if (trigger && kw(s, k, e, "begin")) {
                ++blocks;
            } else if (insert && kw(s, k, e, "values")) {
                values = true;
            }
        }
        return e;
    }

    // Whether the word at k starts a new statement of a batch written without ";" (a T-SQL
    // batch needs none): a select, insert, update or delete where SQLite's grammar has no place
    // for one inside the statement that began at i.
    bool impliedStart(const Source& s, size_t i, size_t k, size_t e, bool insertComplete) const {
        const TsqlToken& prev = s.toks[k - 1];
        auto prevIs = [&](const char* w) { return T::isWord(s.text, prev, w); };
        if (kw(s, k, e, "select")) {
            if (prevIs("union") || prevIs("all") || prevIs("except") || prevIs("intersect") ||
                prevIs("as") || prevIs("plan") || prevIs("explain"))
                return false;
            if (kw(s, i, e, "insert") || kw(s, i, e, "replace")) return insertComplete;
            return true;
        }
        if (kw(s, k, e, "insert") || kw(s, k, e, "update") || kw(s, k, e, "delete"))
            return !prevIs("do");
        if (kw(s, k, e, "commit") || kw(s, k, e, "create") || kw(s, k, e, "drop") ||
            kw(s, k, e, "print") || transactionStatement(s, k, e) ||
            (sessionOption(s, k, e) && !prevIs("update") && !prevIs("do")))
            return true;
        if (kw(s, k, e, "rollback")) return !prevIs("or") && !prevIs("conflict");
        return false;
    }

    void runUnit(const Source& s, size_t i, size_t e, const Scope& scope) {
        if (kw(s, i, e, "if")) {
            const size_t c = conditionEnd(s, i + 1, e);
            const bool truth = evaluate(s, i + 1, c, scope);
            const size_t t = unitEnd(s, c, e);
            size_t k = t;
            while (punct(s, k, e, ';')) ++k;
            if (truth)
                runUnit(s, c, t, scope);
            else if (kw(s, k, e, "else"))
                runUnit(s, k + 1, e, scope);
            return;
        }
        if (blockStart(s, i, e)) {
            runUnits(s, i + 1, e - 1, scope);
            return;
        }
        if (createProcedure(s, i, e)) {
            storeProcedure(s, i, e);
            return;
        }
        if (sessionOption(s, i, e)) return;  // SQL Server session settings mean nothing here
        if (kw(s, i, e, "print")) {
            const TsqlToken& t = s.toks[i + 1];
            QString text;
            if (t.kind == Kind::String) {
                text = QString::fromStdString(T::stringValue(s.text, t));
            } else if (t.kind == Kind::Number) {
                text = QString::fromUtf8(s.text.data() + t.begin,
                                         static_cast<qsizetype>(t.end - t.begin));
            } else {
                const Literal* v = lookup(
                    scope, lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1)));
                if (!v)
                    fail(137, QStringLiteral("Must declare the scalar variable \"%1\".")
                                  .arg(QString::fromUtf8(s.text.data() + t.begin,
                                                         static_cast<qsizetype>(t.end - t.begin))));
                text = v->type == Literal::Type::Text   ? QString::fromStdString(v->s)
                       : v->type == Literal::Type::Int  ? QString::number(v->i)
                       : v->type == Literal::Type::Real ? QString::number(v->d)
                                                        : QString();
            }
            messages.push_back({0, text, 0, {}});  // informational, as the server's PRINT
            return;
        }
        if (dropProcedure(s, i, e)) {
            dropStoredProcedure(s, i, e);
            return;
        }
        if (kw(s, i, e, "exec") || kw(s, i, e, "execute")) {
            std::string name;
            Arguments args;
            const size_t end = parseExec(s, i, e, &name, &args, &scope);
            if (end != e && !punct(s, end, e, ';')) syntaxError(s, end);
            callProcedure(name, args);
            return;
        }
        runSql(rewrite(s, i, e), scope);
    }

    using Arguments = std::vector<std::pair<std::string, Literal>>;

    // Parses `exec name args`; returns the index after the last argument. With `args` given,
    // fills in the name and the argument values (resolving @parameters in `scope`).
    size_t parseExec(const Source& s, size_t i, size_t e, std::string* nameOut, Arguments* args,
                     const Scope* scope) {
        const bool fill = args != nullptr;
        size_t k = i + 1;
        const std::string name = objectName(s, k, e);
        if (name.empty()) syntaxError(s, k);
        if (fill) *nameOut = name;
        while (k < e && !punct(s, k, e, ';')) {
            std::string argName;
            if (s.toks[k].kind == Kind::Parameter && punct(s, k + 1, e, '=')) {
                argName = lowerAscii(
                    std::string(s.text, s.toks[k].begin + 1, s.toks[k].end - s.toks[k].begin - 1));
                k += 2;
            }
            if (k >= e) syntaxError(s, k);
            Literal v;
            bool negative = false;
            if (punct(s, k, e, '-') && k + 1 < e && s.toks[k + 1].kind == Kind::Number) {
                negative = true;
                ++k;
            }
            const TsqlToken& t = s.toks[k];
            if (t.kind == Kind::String) {
                v.type = Literal::Type::Text;
                v.s = T::stringValue(s.text, t);
            } else if (t.kind == Kind::Number) {
                const std::string text(s.text, t.begin, t.end - t.begin);
                char* stop = nullptr;
                const long long n = std::strtoll(text.c_str(), &stop, 10);
                if (stop && *stop == '\0') {
                    v.type = Literal::Type::Int;
                    v.i = negative ? -n : n;
                } else {
                    v.type = Literal::Type::Real;
                    v.d = std::strtod(text.c_str(), nullptr) * (negative ? -1 : 1);
                }
            } else if (T::isWord(s.text, t, "null")) {
                v.type = Literal::Type::Null;
            } else if (t.kind == Kind::SystemValue) {
                v.type = Literal::Type::Int;
                v.i = systemValue(s, t, true);
            } else if (t.kind == Kind::Parameter) {
                if (fill) {
                    const std::string pname =
                        lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1));
                    const Literal* found = lookup(*scope, pname);
                    if (!found)
                        fail(137, QStringLiteral("Must declare the scalar variable \"@%1\".")
                                      .arg(QString::fromStdString(pname)));
                    v = *found;
                }
            } else {
                // Not an argument: the statement ends here (a T-SQL statement needs no ";").
                if (!argName.empty()) syntaxError(s, k);
                break;
            }
            ++k;
            if (kw(s, k, e, "output") || kw(s, k, e, "out")) ++k;
            if (fill) args->emplace_back(argName, std::move(v));
            if (punct(s, k, e, ',')) {
                ++k;
                continue;
            }
            break;
        }
        return k;
    }

    long long systemValue(const Source& s, const TsqlToken& t, bool required) {
        const std::string n = lowerAscii(std::string(s.text, t.begin + 2, t.end - t.begin - 2));
        if (n == "spid") return engine.spid_;
        if (n == "rowcount") return engine.rowcount_;
        if (n == "identity") return engine.identity_;
        if (required) syntaxError(s, static_cast<size_t>(&t - s.toks.data()));
        return 0;
    }

    bool evaluate(const Source& s, size_t i, size_t e, const Scope& scope) {
        const std::string sql = "select " + rewrite(s, i, e);
        const StatementLease lease = prepareOne(sql, scope);
        sqlite3_stmt* st = lease.get();
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite();
        return rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL &&
               sqlite3_column_double(st, 0) != 0.0;
    }

    // The first statement of `sql`, prepared or kept from before, with `scope` bound.
    StatementLease prepareOne(const std::string& sql, const Scope& scope) {
        const char* tail = nullptr;
        StatementLease lease = acquire(sql.data(), sql.data() + sql.size(), &tail);
        if (!lease.get()) fail(102, QStringLiteral("Incorrect syntax near 'end of batch'."));
        bind(lease.get(), scope);
        return lease;
    }

    // The first statement of the text [p, end) and where it ends: a kept one when this text
    // was prepared before, else a new one, kept when the text runs for the second time.
    StatementLease acquire(const char* p, const char* end, const char** tail) {
        StatementCache& cache = *engine.statements_;
        const std::string_view text(p, static_cast<size_t>(end - p));
        const size_t hash = std::hash<std::string_view>{}(text);
        bool keep = false;
        if (cache.seen.insert(hash).second) {
            if (cache.seen.size() > 4 * kKeptStatements) {
                cache.seen.clear();
                cache.seen.insert(hash);
            }
        } else {
            auto it = cache.entries.find(std::string(text));
            if (it == cache.entries.end()) {
                keep = true;
            } else if (!it->second.inUse) {
                it->second.inUse = true;
                *tail = p + it->second.length;
                return StatementLease(it->second.st, &it->second.inUse);
            }
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(engine.db_, p, static_cast<int>(end - p),
                               keep ? SQLITE_PREPARE_PERSISTENT : 0, &st, tail) != SQLITE_OK)
            failSqlite();
        // A text seen once so far, one already running or one without a statement is not kept.
        if (!st || !keep) return StatementLease(st, nullptr);
        if (cache.entries.size() >= kKeptStatements) cache.evictOne();
        auto& entry = cache.entries[std::string(text)];
        entry = {st, static_cast<size_t>(*tail - p), true};
        return StatementLease(st, &entry.inUse);
    }

    void bind(sqlite3_stmt* st, const Scope& scope) {
        const int count = sqlite3_bind_parameter_count(st);
        for (int p = 1; p <= count; ++p) {
            const char* name = sqlite3_bind_parameter_name(st, p);
            const Literal* v = nullptr;
            if (name && name[0] == '@') v = lookup(scope, lowerAscii(name + 1));
            if (!v) {
                const QString shown = name ? QString::fromUtf8(name) : QStringLiteral("?");
                fail(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(shown));
            }
            bindLiteral(st, p, *v);
        }
    }

    // The statement's text with the T-SQL forms replaced by SQLite ones.
    std::string rewrite(const Source& s, size_t i, size_t e) {
        const std::string& text = s.text;
        if (transactionStatement(s, i, e)) {
            if (kw(s, i, e, "begin")) return "begin immediate";
            return kw(s, i, e, "commit") ? "commit" : "rollback";
        }
        // A plain BEGIN also takes the write lock at once: a deferred transaction that reads and
        // then writes fails at the write, whatever the busy time-out, when another process wrote
        // in between.
        if (kw(s, i, e, "begin") && i + 1 == e) return "begin immediate";
        std::string out;
        out.reserve(s.toks[e - 1].end - s.toks[i].begin + 16);
        size_t pos = s.toks[i].begin;
        auto put = [&](size_t first, size_t last, std::string_view replacement) {
            out.append(text, pos, s.toks[first].begin - pos);
            out += replacement;
            pos = s.toks[last].end;
        };
        if (kw(s, i, e, "delete") && !kw(s, i + 1, e, "from")) put(i, i, "delete from");
        const size_t kind = kw(s, i + 1, e, "temp") || kw(s, i + 1, e, "temporary") ? i + 2 : i + 1;
        const bool storedCode =
            kw(s, i, e, "create") && (kw(s, kind, e, "view") || kw(s, kind, e, "trigger"));
        for (size_t k = i; k < e; ++k) {
            const TsqlToken& t = s.toks[k];
            if (t.kind == Kind::SystemValue) {
                const std::string n =
                    lowerAscii(std::string(text, t.begin + 2, t.end - t.begin - 2));
                if (n == "identity")
                    put(k, k, engine.identity_ ? std::to_string(engine.identity_) : "NULL");
                else if (n == "version")
                    put(k, k, T::quote(versionText().toStdString()));
                else
                    put(k, k, std::to_string(systemValue(s, t, true)));
            } else if (t.kind == Kind::String && T::hasUnicodePrefix(text, t)) {
                put(k, k, std::string_view(text).substr(t.begin + 1, t.end - t.begin - 1));
            } else if ((t.kind == Kind::Word || t.kind == Kind::QuotedName) &&
                       punct(s, k + 1, e, '.') && k + 2 < e &&
                       (s.toks[k + 2].kind == Kind::Word ||
                        s.toks[k + 2].kind == Kind::QuotedName) &&
                       !(k > i && punct(s, k - 1, e, '.'))) {
                const std::string owner = lowerAscii(T::name(text, t));
                const std::string object = lowerAscii(T::name(text, s.toks[k + 2]));
                if (owner == "sys" && object == "objects") {
                    put(k, k + 2, "temp.kivsys_objects");
                    k += 2;
                } else if ((owner == "dbo" || owner == "sys") && object == "sysobjects") {
                    put(k, k + 2, "temp.sysobjects");
                    k += 2;
                } else if (owner == "dbo" && storedCode) {
                    // A view or trigger is stored as written and read again by connections that
                    // do not call the file's schema "dbo" (SQLite's own tools): keep it out.
                    put(k, k + 1, "");
                    ++k;
                }
            }
        }
        out.append(text, pos, s.toks[e - 1].end - pos);
        return out;
    }

    // Whether a statement is one whose count of changed rows SQLite reports (an insert, update
    // or delete, also behind a common table expression); other writes leave the count alone.
    static bool changesRows(const char* sql) {
        const std::string_view text = sql ? sql : "";
        const std::vector<TsqlToken> toks = T::tokenize(text);
        if (toks.empty()) return false;
        for (const char* word : {"insert", "update", "delete", "replace", "with"})
            if (T::isWord(text, toks.front(), word)) return true;
        return false;
    }

    void runSql(const std::string& sql, const Scope& scope) {
        sqlite3* db = engine.db_;
        const char* p = sql.c_str();
        const char* end = p + sql.size();
        while (p < end) {
            const char* tail = nullptr;
            const StatementLease lease = acquire(p, end, &tail);
            p = tail;
            sqlite3_stmt* st = lease.get();
            if (!st) continue;
            bind(st, scope);
            const bool writes = !sqlite3_stmt_readonly(st);
            const sqlite3_int64 previousRowid = sqlite3_last_insert_rowid(db);
            if (writes) sqlite3_set_last_insert_rowid(db, 0);
            std::vector<std::vector<Value>> rows;
            int rc = sqlite3_step(st);
            // Counted after the first step: a kept statement is prepared again there when the
            // schema changed, and its columns may have changed with it.
            const int columns = sqlite3_column_count(st);
            const bool capture = columns > 0 && (!result || all);
            for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
                if (!capture) continue;
                std::vector<Value> row;
                row.reserve(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c) row.push_back(columnValue(st, c));
                rows.push_back(std::move(row));
            }
            if (rc != SQLITE_DONE) {
                if (writes && sqlite3_last_insert_rowid(db) == 0)
                    sqlite3_set_last_insert_rowid(db, previousRowid);
                failSqlite();
            }
            if (writes) {
                engine.rowcount_ = sqlite3_changes64(db);
                const sqlite3_int64 inserted = sqlite3_last_insert_rowid(db);
                if (inserted != 0)
                    engine.identity_ = inserted;
                else
                    sqlite3_set_last_insert_rowid(db, previousRowid);
            } else if (columns > 0) {
                engine.rowcount_ = static_cast<long long>(rows.size());
            }
            if (capture) {
                QStringList names;
                names.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    names << QString::fromUtf8(sqlite3_column_name(st, c));
                if (all)
                    all->push_back({RowSet(std::move(names), std::move(rows)), -1});
                else
                    result.emplace(std::move(names), std::move(rows));
            } else if (all && writes && changesRows(sqlite3_sql(st))) {
                all->push_back({RowSet(), sqlite3_changes64(db)});
            }
        }
    }

    struct ProcedureShape {
        std::string name;
        std::vector<std::pair<std::string, std::optional<Literal>>> params;
        size_t bodyBegin = 0;
    };

    // Parses `create [or alter] procedure [dbo.]name [(] @p type [= default], ... [)] as body`.
    ProcedureShape parseProcedure(const Source& s, size_t i, size_t e) {
        ProcedureShape shape;
        size_t k = i + 1;
        if (kw(s, k, e, "or")) k += 2;
        ++k;  // proc / procedure
        shape.name = objectName(s, k, e);
        if (shape.name.empty()) syntaxError(s, k);
        const bool parens = punct(s, k, e, '(');
        if (parens) ++k;
        while (k < e && s.toks[k].kind == Kind::Parameter) {
            std::string pname = lowerAscii(
                std::string(s.text, s.toks[k].begin + 1, s.toks[k].end - s.toks[k].begin - 1));
            ++k;
            int depth = 0;
            while (k < e) {
                if (punct(s, k, e, '('))
                    ++depth;
                else if (punct(s, k, e, ')')) {
                    if (depth == 0) break;
                    --depth;
                } else if (depth == 0 &&
                           (punct(s, k, e, ',') || punct(s, k, e, '=') || kw(s, k, e, "as") ||
                            kw(s, k, e, "output") || kw(s, k, e, "out")))
                    break;
                ++k;
            }
            std::optional<Literal> def;
            if (punct(s, k, e, '=')) {
                ++k;
                Literal v;
                if (k < e && s.toks[k].kind == Kind::String) {
                    v.type = Literal::Type::Text;
                    v.s = T::stringValue(s.text, s.toks[k]);
                } else if (k < e && s.toks[k].kind == Kind::Number) {
                    v.s = std::string(s.text, s.toks[k].begin, s.toks[k].end - s.toks[k].begin);
                    v.type = Literal::Type::Real;
                    v.d = std::strtod(v.s.c_str(), nullptr);
                    if (v.d == static_cast<double>(static_cast<long long>(v.d))) {
                        v.type = Literal::Type::Int;
                        v.i = static_cast<long long>(v.d);
                    }
                } else if (!kw(s, k, e, "null")) {
                    syntaxError(s, k);
                }
                def = v;
                ++k;
            }
            while (kw(s, k, e, "output") || kw(s, k, e, "out")) ++k;
            shape.params.emplace_back(std::move(pname), std::move(def));
            if (punct(s, k, e, ','))
                ++k;
            else
                break;
        }
        if (parens) {
            if (!punct(s, k, e, ')')) syntaxError(s, k);
            ++k;
        }
        if (!kw(s, k, e, "as")) syntaxError(s, k);
        shape.bodyBegin = k + 1;
        if (shape.bodyBegin >= e) syntaxError(s, e);
        return shape;
    }

    void storeProcedure(const Source& s, size_t i, size_t e) {
        const ProcedureShape shape = parseProcedure(s, i, e);
        std::string definition(s.text, s.toks[i].begin, s.toks[e - 1].end - s.toks[i].begin);
        Scope scope{{"name", {Literal::Type::Text, 0, 0, shape.name}},
                    {"definition", {Literal::Type::Text, 0, 0, std::move(definition)}}};
        runSql(
            "insert or replace into kivsys_procedures (name, definition) values (@name, "
            "@definition)",
            scope);
    }

    void dropStoredProcedure(const Source& s, size_t i, size_t e) {
        size_t k = i + 2;
        const bool ifExists = kw(s, k, e, "if") && kw(s, k + 1, e, "exists");
        if (ifExists) k += 2;
        const std::string name = objectName(s, k, e);
        if (name.empty() || k != e) syntaxError(s, k);
        Scope scope{{"name", {Literal::Type::Text, 0, 0, name}}};
        runSql("delete from kivsys_procedures where name = @name", scope);
        if (engine.rowcount_ == 0 && !ifExists)
            fail(3701,
                 QStringLiteral("Cannot drop the procedure '%1', because it does not exist or you "
                                "do not have permission.")
                     .arg(QString::fromStdString(name)));
    }

    void callProcedure(const std::string& name,
                       const std::vector<std::pair<std::string, Literal>>& args) {
        if (lowerAscii(name) == "sp_server_info") {
            serverInfo(args);
            return;
        }
        std::string definition;
        {
            const StatementLease lease =
                prepareOne("select definition from kivsys_procedures where name = @name",
                           Scope{{"name", {Literal::Type::Text, 0, 0, name}}});
            sqlite3_stmt* st = lease.get();
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                definition.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite();
            if (rc != SQLITE_ROW)
                fail(2812, QStringLiteral("Could not find stored procedure '%1'.")
                               .arg(QString::fromStdString(name)));
        }
        if (nesting >= kMaxNesting)
            fail(217,
                 QStringLiteral("Maximum stored procedure nesting level exceeded (limit 32)."));
        Source body{std::move(definition), {}};
        body.toks = T::tokenize(body.text);
        const ProcedureShape shape = parseProcedure(body, 0, body.toks.size());
        const QString shown = QString::fromStdString(shape.name);
        Scope scope;
        size_t position = 0;
        for (const auto& [argName, value] : args) {
            if (argName.empty()) {
                if (position >= shape.params.size())
                    fail(8144, QStringLiteral(
                                   "Procedure or function %1 has too many arguments specified.")
                                   .arg(shown));
                scope.emplace_back(shape.params[position++].first, value);
            } else {
                bool known = false;
                for (const auto& p : shape.params) known = known || p.first == argName;
                if (!known)
                    fail(8145, QStringLiteral("@%1 is not a parameter for procedure %2.")
                                   .arg(QString::fromStdString(argName), shown));
                scope.emplace_back(argName, value);
            }
        }
        for (const auto& [pname, def] : shape.params) {
            if (lookup(scope, pname)) continue;
            if (!def)
                fail(201, QStringLiteral("Procedure or function '%1' expects parameter '@%2', "
                                         "which was not supplied.")
                              .arg(shown, QString::fromStdString(pname)));
            scope.emplace_back(pname, *def);
        }
        ++nesting;
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{nesting};
        runUnits(body, shape.bodyBegin, body.toks.size(), scope);
    }

    void serverInfo(const std::vector<std::pair<std::string, Literal>>& args) {
        struct Attribute {
            int id;
            const char* name;
            QString value;
        };
        const Attribute attributes[] = {
            {1, "DBMS_NAME", QStringLiteral("Microsoft SQL Server")},
            {2, "DBMS_VER", versionText()},
            {18, "COLLATION_SEQ", QStringLiteral("charset=utf8 sort_order=nocase")},
        };
        std::optional<long long> wanted;
        if (!args.empty() && args[0].second.type != Literal::Type::Null)
            wanted = args[0].second.type == Literal::Type::Int
                         ? args[0].second.i
                         : std::atoll(args[0].second.s.c_str());
        std::vector<std::vector<Value>> rows;
        for (const auto& a : attributes)
            if (!wanted || *wanted == a.id)
                rows.push_back({Value(a.id), Value(QString::fromLatin1(a.name)), Value(a.value)});
        QStringList names{QStringLiteral("attribute_id"), QStringLiteral("attribute_name"),
                          QStringLiteral("attribute_value")};
        if (all)
            all->push_back({RowSet(std::move(names), std::move(rows)), -1});
        else if (!result)
            result.emplace(std::move(names), std::move(rows));
    }
};

EmbeddedEngine::EmbeddedEngine() : statements_(std::make_unique<StatementCache>()) {}

EmbeddedEngine::~EmbeddedEngine() {
    if (db_) close();
}

namespace {

// Opens the file with the settings every connection shares; on failure returns null and the text.
sqlite3* openFile(const QByteArray& path, int flags, int busyMilliseconds, QString* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Name the file's schema "dbo": then dbo.T, T and unqualified DDL all address the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_MAINDBNAME, "dbo");
    // The busy time-out must be set before switching to WAL, which itself may wait for a lock.
    sqlite3_busy_timeout(db, busyMilliseconds);
    if (!execSimple(db, "select count(*) from dbo.sqlite_master", error) ||
        !execSimple(db, "pragma journal_mode = wal", error) ||
        !execSimple(db, "pragma synchronous = normal", error)) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

}  // namespace

void EmbeddedEngine::createDatabase(const QString& path) {
    if (!path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) && QFileInfo::exists(path))
        throw RuntimeError(kConnectError,
                           QStringLiteral("The file \"%1\" already exists.").arg(path));
    QString error;
    sqlite3* db =
        openFile(path.toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 30000, &error);
    if (!db || !execSimple(db, kSetupSql, &error)) {
        if (db) sqlite3_close_v2(db);
        throw RuntimeError(
            kConnectError,
            QStringLiteral("Cannot create the database \"%1\": %2").arg(path, error));
    }
    sqlite3_close_v2(db);
}

void EmbeddedEngine::open(const ConnectionString& settings, int connectionTimeout,
                          int commandTimeout, std::vector<DriverMessage>& messages) {
    const QString source = settings.value(QStringLiteral("Data Source")).trimmed();
    auto failOpen = [&](const QString& text) {
        const QString description =
            QStringLiteral("Cannot open the database \"%1\": %2").arg(source, text);
        messages.push_back({SQLITE_CANTOPEN, description, SQLITE_CANTOPEN, {}});
        throw RuntimeError(kConnectError, description);
    };
    if (!source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) &&
        !QFileInfo(source).isFile())
        failOpen(QStringLiteral("the file does not exist"));
    // Waiting for another process's lock counts against the command time-out; with none, a
    // generous limit still turns a stuck writer into an error instead of a hang.
    const int wait = std::max(commandTimeout, std::max(connectionTimeout, 0));
    QString error;
    sqlite3* db =
        openFile(source.toUtf8(), SQLITE_OPEN_READWRITE, (wait > 0 ? wait : 120) * 1000, &error);
    if (!db) failOpen(error);
    bool ok = true;
    if (!hasEngineTables(db))
        ok = execSimple(db, "begin immediate", &error) && execSimple(db, kSetupSql, &error) &&
             execSimple(db, "commit", &error);
    ok = ok &&
         execSimple(db, "insert into kivsys_sessions (started) values (datetime('now'))", &error) &&
         execSimple(db, kCatalogSql, &error);
    if (!ok) {
        execSimple(db, "rollback", nullptr);
        sqlite3_close_v2(db);
        failOpen(error);
    }
    spid_ = sqlite3_last_insert_rowid(db);
    sqlite3_set_last_insert_rowid(db, 0);
    sqlite3_create_function_v2(db, "len", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               lenFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, getdateFunction, nullptr,
                               nullptr, nullptr);
    db_ = db;
    identity_ = 0;
    rowcount_ = 0;
    commandTimeout_ = commandTimeout;
}

void EmbeddedEngine::close() {
    if (!db_) return;
    statements_->clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "delete from kivsys_sessions where spid = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_int64(st, 1, spid_);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

RowSet EmbeddedEngine::execute(const QString& sql, std::vector<DriverMessage>& messages) {
    Batch batch{*this, messages, std::nullopt, 0};
    run(batch, sql);
    return batch.result ? std::move(*batch.result) : RowSet();
}

std::vector<StatementResult> EmbeddedEngine::executeAll(const QString& sql,
                                                        std::vector<DriverMessage>& messages) {
    std::vector<StatementResult> results;
    Batch batch{*this, messages, std::nullopt, 0, &results};
    run(batch, sql);
    return results;
}

void EmbeddedEngine::run(Batch& batch, const QString& sql) {
    std::chrono::steady_clock::time_point deadline;
    if (commandTimeout_ > 0) {
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(commandTimeout_);
        sqlite3_progress_handler(db_, 10000, progressDeadline, &deadline);
    }
    struct ClearHandler {
        sqlite3* db;
        bool set;
        ~ClearHandler() {
            if (set) sqlite3_progress_handler(db, 0, nullptr, nullptr);
        }
    } clear{db_, commandTimeout_ > 0};
    batch.runText(sql.toStdString(), Scope{});
}

}  // namespace plat::db
