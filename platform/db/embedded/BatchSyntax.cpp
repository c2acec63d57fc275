/*
 * Splits tokenized T-SQL into units and reads out the parts of exec and create procedure that the
 * engine handles itself. Positions are token indexes in half-open ranges [i, e), so a nested unit
 * is read by the same functions as a whole batch, just with a smaller range. unitEnd picks a rule
 * from the unit's first words and calls itself for the branches of an if. Since T-SQL needs no ";"
 * between statements, much of the work is deciding whether a keyword continues the current
 * statement or starts the next. Bad syntax is thrown as a StatementFailure.
 */
#include "BatchSyntax.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "EngineErrors.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;
using T = TsqlTokenizer;
using K = TsqlKeyword;

// Words that end the condition of an if when they stand outside parentheses (conditionEnd), and
// that cannot be taken for the optional name after `begin tran` (unitEnd). A statement word
// missing here would be swallowed by the condition before it.
bool isStatementStart(const TsqlToken& t) {
    switch (t.keyword) {
        case K::Select:
        case K::Insert:
        case K::Update:
        case K::Delete:
        case K::Exec:
        case K::Execute:
        case K::Begin:
        case K::If:
        case K::Create:
        case K::Drop:
        case K::With:
        case K::Set:
        case K::Declare:
        case K::Return:
        case K::Print:
        case K::Alter:
        case K::Commit:
        case K::Rollback:
        case K::Pragma:
            return true;
        default:
            return false;
    }
}

// Drops the two characters "@@" and lowers the case, so `@@SPID` gives "spid".
std::string systemName(const Source& s, const TsqlToken& t) {
    return lowerAscii(std::string(s.text, t.begin + 2, t.end - t.begin - 2));
}

// Returns the index of the `end` that closes the block beginning at i, not the index after it. The
// token at i must satisfy blockStart, so that depth is 1 before the first `end` is met.
size_t matchingEnd(const Source& s, size_t i, size_t e) {
    int depth = 0, cases = 0;
    for (size_t k = i; k < e; ++k) {
        if (blockStart(s, k, e)) {
            ++depth;
        } else if (kw(s, k, e, K::Case)) {
            ++cases;
        } else if (kw(s, k, e, K::End)) {
            // A case expression also closes with `end`, so open cases are used up first. In `begin
            // select case when 1=1 then 2 end end` the first `end` lowers cases to 0 and the
            // second lowers depth to 0 and is returned.
            if (cases > 0) {
                --cases;
            } else if (--depth == 0) {
                return k;
            }
        }
    }
    syntaxError(s, e);
}

// Whether the word at k starts a new statement of a batch written without ";" (a T-SQL batch
// needs none): a select, insert, update or delete where SQLite's grammar has no place for one
// inside the statement that began at i.
bool impliedStart(const Source& s, size_t i, size_t k, size_t e, bool insertComplete) {
    // The caller passes only k > i, so there is a previous token inside the statement.
    const TsqlToken& prev = s.toks[k - 1];
    auto prevIs = [&](K w) { return prev.keyword == w; };
    if (kw(s, k, e, K::Select)) {
        // After these words a select is still part of the same statement, as in `select 1 union
        // all select 2` or `create view v as select 1`.
        if (prevIs(K::Union) || prevIs(K::All) || prevIs(K::Except) || prevIs(K::Intersect) ||
            prevIs(K::As) || prevIs(K::Plan) || prevIs(K::Explain))
            return false;
        // An insert may take its rows from a select, so its first select belongs to it unless its
        // rows have already been given. In `insert into t values (1) select 2` the select starts a
        // new statement.
        if (kw(s, i, e, K::Insert) || kw(s, i, e, K::Replace)) return insertComplete;
        return true;
    }
    // `on conflict do update` belongs to the insert before it.
    if (kw(s, k, e, K::Insert) || kw(s, k, e, K::Update) || kw(s, k, e, K::Delete))
        return !prevIs(K::Do);
    if (kw(s, k, e, K::Commit) || kw(s, k, e, K::Create) || kw(s, k, e, K::Drop) ||
        kw(s, k, e, K::Print) || transactionStatement(s, k, e) ||
        (sessionOption(s, k, e) && !prevIs(K::Update) && !prevIs(K::Do)))
        return true;
    // `insert or rollback` and `on conflict rollback` name a conflict action, not a transaction
    // statement.
    if (kw(s, k, e, K::Rollback)) return !prevIs(K::Or) && !prevIs(K::Conflict);
    // Variables: `declare @v ...` and `set @v = ...` (not a column set by an update).
    if (kw(s, k, e, K::Declare)) return true;
    if (kw(s, k, e, K::Set) && k + 1 < e && s.toks[k + 1].kind == Kind::Parameter)
        return !kw(s, i, e, K::Update);
    return false;
}

// End of a plain SQLite statement: the next ";" outside parentheses, or the start of a T-SQL
// unit that may follow without one.
size_t plainEnd(const Source& s, size_t i, size_t e) {
    // The body of a trigger holds statements that end in ";", so a create trigger needs its begin
    // and end counted in `blocks` to be kept whole.
    const bool trigger =
        kw(s, i, e, K::Create) && (kw(s, i + 1, e, K::Trigger) ||
                                   ((kw(s, i + 1, e, K::Temp) || kw(s, i + 1, e, K::Temporary)) &&
                                    kw(s, i + 2, e, K::Trigger)));
    const bool insert = kw(s, i, e, K::Insert) || kw(s, i, e, K::Replace);
    // The main select, insert, update or delete of a `with` follows its table list without a
    // separator. Such a word is therefore not taken as a new start, and the statement runs on to a
    // ";" or to one of the words tested before impliedStart.
    const bool with = kw(s, i, e, K::With);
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
        // Words inside parentheses belong to a subquery, a column list or an expression and cannot
        // end the statement.
        if (depth > 0 || t.kind != Kind::Word) continue;
        // The first word is exempt, or the statement would end where it begins. Inside a trigger
        // body or a case expression the words tested here belong to the statement.
        if (k > i && blocks == 0 && cases == 0) {
            // Here `end` closes an enclosing block and `else` belongs to an enclosing if. Both are
            // left for the caller.
            if (kw(s, k, e, K::Exec) || kw(s, k, e, K::Execute) || kw(s, k, e, K::Else) ||
                kw(s, k, e, K::End))
                return k;
            if (kw(s, k, e, K::If)) {
                const TsqlToken& p = s.toks[k - 1];
                // `drop table if exists t` and `create index if not exists i` carry an if of their
                // own, which directly follows the kind of object.
                if (!(p.keyword == K::Table || p.keyword == K::Index || p.keyword == K::View ||
                      p.keyword == K::Trigger || p.keyword == K::Procedure || p.keyword == K::Proc))
                    return k;
            }
            // The test comes before `selected` is set, so the first select of an insert passes and
            // a second one ends it: `insert into t select 1 select 2` ends at the second select.
            if (!trigger && !with && impliedStart(s, i, k, e, values || selected)) return k;
            if (insert && kw(s, k, e, K::Select)) selected = true;
        }
        if (kw(s, k, e, K::Case)) {
            ++cases;
        } else if (kw(s, k, e, K::End)) {
            if (cases > 0)
                --cases;
            else if (blocks > 0)
                --blocks;
        } else if (trigger && kw(s, k, e, K::Begin)) {
            ++blocks;
        } else if (insert && kw(s, k, e, K::Values)) {
            values = true;
        }
    }
    return e;
}

// End of a pragma: `pragma [schema.]name`, then `= value` or `(value)`. Its value is one word,
// string or signed number whatever it reads as, so a value such as `delete` or `on` is never
// taken for the start of another statement.
size_t pragmaEnd(const Source& s, size_t i, size_t e) {
    size_t k = i + 1;
    if (objectName(s, k, e).empty()) return k;
    if (punct(s, k, e, '=')) {
        ++k;
        if (punct(s, k, e, '-') || punct(s, k, e, '+')) ++k;
        // With nothing after the "=" the end must still not pass e.
        return std::min(k + 1, e);
    }
    if (punct(s, k, e, '(')) {
        for (int depth = 0; k < e; ++k) {
            if (punct(s, k, e, '('))
                ++depth;
            else if (punct(s, k, e, ')') && --depth == 0)
                return k + 1;
        }
    }
    return k;
}

}  // namespace

// `toks` is built from the member `text`, which is declared before it and so already holds the
// moved string. Tokens are offsets into that text, so changing it afterwards would make them
// wrong.
Source::Source(std::string t) : text(std::move(t)), toks(T::tokenize(text)) {}

QString Source::tokenText(size_t k) const {
    return k < toks.size() ? QString::fromUtf8(text.data() + toks[k].begin,
                                               static_cast<qsizetype>(toks[k].end - toks[k].begin))
                           : QStringLiteral("end of batch");
}

void fail(long native, const QString& text) {
    throw StatementFailure{native, text};
}

void syntaxError(const Source& s, size_t k) {
    fail(102, QStringLiteral("Incorrect syntax near '%1'.").arg(s.tokenText(k)));
}

// The range is tested before the token is read, so callers can look ahead with k + 1 or k + 2
// without checking first. This holds as long as e is not beyond the number of tokens.
bool kw(const Source& s, size_t k, size_t e, TsqlKeyword word) {
    return k < e && s.toks[k].keyword == word;
}

bool punct(const Source& s, size_t k, size_t e, char c) {
    return k < e && T::isPunct(s.text, s.toks[k], c);
}

// Each part overwrites the one before, so `dbo.orders` yields "orders" with k three tokens further
// on. Keywords are accepted as names, because only the kind of token is tested.
std::string objectName(const Source& s, size_t& k, size_t e) {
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

// A `begin` that opens a transaction has no matching `end`, so counting it as a block would upset
// matchingEnd. That covers `begin tran`, SQLite's `begin immediate` and the like, `begin;`, and a
// `begin` that is the last token.
bool blockStart(const Source& s, size_t k, size_t e) {
    if (!kw(s, k, e, K::Begin) || k + 1 >= e) return false;
    return !(kw(s, k + 1, e, K::Tran) || kw(s, k + 1, e, K::Transaction) ||
             kw(s, k + 1, e, K::Deferred) || kw(s, k + 1, e, K::Immediate) ||
             kw(s, k + 1, e, K::Exclusive) || punct(s, k + 1, e, ';'));
}

bool transactionStatement(const Source& s, size_t k, size_t e) {
    return (kw(s, k, e, K::Begin) || kw(s, k, e, K::Commit) || kw(s, k, e, K::Rollback)) &&
           (kw(s, k + 1, e, K::Tran) || kw(s, k + 1, e, K::Transaction));
}

// Accepts `create procedure`, `alter procedure` and `create or alter procedure`, with `proc` as
// the short form.
bool createProcedure(const Source& s, size_t k, size_t e) {
    if (!kw(s, k, e, K::Create) && !kw(s, k, e, K::Alter)) return false;
    ++k;
    if (kw(s, k, e, K::Or) && kw(s, k + 1, e, K::Alter)) k += 2;
    return kw(s, k, e, K::Procedure) || kw(s, k, e, K::Proc);
}

bool dropProcedure(const Source& s, size_t k, size_t e) {
    return kw(s, k, e, K::Drop) && (kw(s, k + 1, e, K::Procedure) || kw(s, k + 1, e, K::Proc));
}

// The word after `set` must be a plain word, which keeps `set @v = 1` out. The unit is exactly
// three tokens long, and unitEnd relies on that.
bool sessionOption(const Source& s, size_t k, size_t e) {
    return kw(s, k, e, K::Set) && k + 2 < e && s.toks[k + 1].kind == Kind::Word &&
           (kw(s, k + 2, e, K::On) || kw(s, k + 2, e, K::Off));
}

// Only a statement word outside parentheses ends the condition: in `if exists (select 1) print
// 'x'` the select is passed over and the print is returned. Reaching e means that the if has
// nothing to run, which is a syntax error.
size_t conditionEnd(const Source& s, size_t i, size_t e) {
    int depth = 0;
    for (size_t k = i; k < e; ++k) {
        if (punct(s, k, e, '('))
            ++depth;
        else if (punct(s, k, e, ')'))
            --depth;
        else if (depth == 0 && k > i && isStatementStart(s.toks[k]))
            return k;
    }
    syntaxError(s, e);
}

size_t unitEnd(const Source& s, size_t i, size_t e) {
    if (kw(s, i, e, K::If)) {
        const size_t c = conditionEnd(s, i + 1, e);
        size_t t = unitEnd(s, c, e);
        // Semicolons between the first branch and `else` are looked past. If no `else` follows,
        // the end is t and the semicolons stay outside the unit. A nested if is measured first and
        // so takes the nearest `else`.
        size_t k = t;
        while (punct(s, k, e, ';')) ++k;
        if (kw(s, k, e, K::Else)) {
            if (k + 1 >= e) syntaxError(s, k);
            return unitEnd(s, k + 1, e);
        }
        return t;
    }
    if (blockStart(s, i, e)) return matchingEnd(s, i, e) + 1;
    // A procedure body has no closing mark, so the definition takes everything up to e.
    if (createProcedure(s, i, e)) return e;
    // The call is parsed in full only to learn where its arguments stop; compileUnit parses it
    // again to keep them.
    if (kw(s, i, e, K::Exec) || kw(s, i, e, K::Execute)) return parseExec(s, i, e).end;
    if (sessionOption(s, i, e)) return i + 3;
    if (kw(s, i, e, K::Pragma)) return pragmaEnd(s, i, e);
    if (kw(s, i, e, K::Print)) {
        if (i + 1 >= e ||
            !(s.toks[i + 1].kind == Kind::String || s.toks[i + 1].kind == Kind::Number ||
              s.toks[i + 1].kind == Kind::Parameter))
            syntaxError(s, i + 1);
        return i + 2;
    }
    if (transactionStatement(s, i, e)) {
        size_t k = i + 2;
        // An optional transaction name is included, as in `begin tran t1`. In `commit tran select
        // 1` the select is left to start the next unit.
        if (k < e && (s.toks[k].kind == Kind::Word || s.toks[k].kind == Kind::QuotedName) &&
            !isStatementStart(s.toks[k]) && !kw(s, k, e, K::End) && !kw(s, k, e, K::Else))
            ++k;
        return k;
    }
    return plainEnd(s, i, e);
}

SystemValue systemValueAt(const Source& s, size_t k) {
    const std::string n = systemName(s, s.toks[k]);
    if (n == "spid") return SystemValue::Spid;
    if (n == "identity") return SystemValue::Identity;
    if (n == "rowcount") return SystemValue::Rowcount;
    if (n == "version") return SystemValue::Version;
    syntaxError(s, k);
}

const char* systemParameter(SystemValue v) {
    switch (v) {
        case SystemValue::Spid:
            return ":kivsys_spid";
        case SystemValue::Identity:
            return ":kivsys_identity";
        case SystemValue::Rowcount:
            return ":kivsys_rowcount";
        case SystemValue::Version:
            // @@version has no parameter. The empty name is why systemValueOfParameter leaves it
            // out of its loop.
            break;
    }
    return "";
}

// `name` must not be null, because strcmp reads it at once.
std::optional<SystemValue> systemValueOfParameter(const char* name) {
    for (SystemValue v : {SystemValue::Spid, SystemValue::Identity, SystemValue::Rowcount})
        if (std::strcmp(name, systemParameter(v)) == 0) return v;
    return std::nullopt;
}

// Collects arguments until one is not followed by a comma. For `exec p 1, 2` the tokens are 0 to 4
// and `end` is 5.
ExecCall parseExec(const Source& s, size_t i, size_t e) {
    ExecCall call;
    size_t k = i + 1;
    call.name = objectName(s, k, e);
    if (call.name.empty()) syntaxError(s, k);
    while (k < e && !punct(s, k, e, ';')) {
        ExecArgument arg;
        // The "=" is what tells a named argument `@id = 5` from a variable passed by position,
        // `@id`.
        if (s.toks[k].kind == Kind::Parameter && punct(s, k + 1, e, '=')) {
            arg.name = lowerAscii(
                std::string(s.text, s.toks[k].begin + 1, s.toks[k].end - s.toks[k].begin - 1));
            k += 2;
        }
        if (k >= e) syntaxError(s, k);
        bool negative = false;
        if (punct(s, k, e, '-') && k + 1 < e && s.toks[k + 1].kind == Kind::Number) {
            negative = true;
            ++k;
        }
        const TsqlToken& t = s.toks[k];
        Literal& v = arg.value;
        if (t.kind == Kind::String) {
            v.type = Literal::Type::Text;
            v.s = T::stringValue(s.text, t);
        } else if (t.kind == Kind::Number) {
            const std::string text(s.text, t.begin, t.end - t.begin);
            char* stop = nullptr;
            const long long n = std::strtoll(text.c_str(), &stop, 10);
            // Only a token that strtoll reads to its end is an integer: `5` becomes Int 5, while
            // `1.5` stops at the point and is read again as Real 1.5.
            if (stop && *stop == '\0') {
                v.type = Literal::Type::Int;
                v.i = negative ? -n : n;
            } else {
                v.type = Literal::Type::Real;
                v.d = std::strtod(text.c_str(), nullptr) * (negative ? -1 : 1);
            }
        } else if (t.keyword == K::Null) {
            v.type = Literal::Type::Null;
        } else if (t.kind == Kind::SystemValue) {
            arg.system = systemValueAt(s, k);
            // @@version is known to the engine but has no entry in SessionValues, so it is refused
            // as an argument.
            if (arg.system == SystemValue::Version) syntaxError(s, k);
            arg.from = ExecArgument::From::SystemValue;
        } else if (t.kind == Kind::Parameter) {
            arg.from = ExecArgument::From::Parameter;
            arg.parameter = lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1));
        } else {
            // Not an argument: the statement ends here (a T-SQL statement needs no ";").
            if (!arg.name.empty()) syntaxError(s, k);
            break;
        }
        ++k;
        if (kw(s, k, e, K::Output) || kw(s, k, e, K::Out)) ++k;
        call.args.push_back(std::move(arg));
        if (punct(s, k, e, ',')) {
            ++k;
            continue;
        }
        break;
    }
    call.end = k;
    return call;
}

// The words before the name are skipped, not checked, so the range must begin with one of the
// forms createProcedure accepts.
ProcedureShape parseProcedure(const Source& s, size_t i, size_t e) {
    ProcedureShape shape;
    size_t k = i + 1;
    // In `create or alter procedure p` k goes from 1 to 3 here and to 4, the name, on the next
    // step.
    if (kw(s, k, e, K::Or)) k += 2;
    ++k;  // proc / procedure
    shape.name = objectName(s, k, e);
    if (shape.name.empty()) syntaxError(s, k);
    const bool parens = punct(s, k, e, '(');
    if (parens) ++k;
    while (k < e && s.toks[k].kind == Kind::Parameter) {
        std::string pname = lowerAscii(
            std::string(s.text, s.toks[k].begin + 1, s.toks[k].end - s.toks[k].begin - 1));
        ++k;
        // The type is skipped, not stored. Depth keeps the comma of `decimal(10, 2)` from ending
        // the parameter, and a ")" at depth 0 closes the whole list.
        int depth = 0;
        while (k < e) {
            if (punct(s, k, e, '('))
                ++depth;
            else if (punct(s, k, e, ')')) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 &&
                       (punct(s, k, e, ',') || punct(s, k, e, '=') || kw(s, k, e, K::As) ||
                        kw(s, k, e, K::Output) || kw(s, k, e, K::Out)))
                break;
            ++k;
        }
        // An empty optional means that no default was written. `= null` fills it, so the two cases
        // stay distinct.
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
                // A number without a fraction becomes an integer, however it is written: `5.0`
                // gives Int 5, while `2.5` stays Real.
                if (v.d == static_cast<double>(static_cast<long long>(v.d))) {
                    v.type = Literal::Type::Int;
                    v.i = static_cast<long long>(v.d);
                }
            } else if (!kw(s, k, e, K::Null)) {
                syntaxError(s, k);
            }
            def = v;
            ++k;
        }
        while (kw(s, k, e, K::Output) || kw(s, k, e, K::Out)) ++k;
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
    if (!kw(s, k, e, K::As)) syntaxError(s, k);
    // For `create procedure p @a int = 5 as select @a` the `as` is token 7 and the body begins at
    // 8. An empty body is an error.
    shape.bodyBegin = k + 1;
    if (shape.bodyBegin >= e) syntaxError(s, e);
    return shape;
}

}  // namespace plat::db::embedded
