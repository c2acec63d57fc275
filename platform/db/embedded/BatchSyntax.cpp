#include "BatchSyntax.h"

#include <cstdlib>

#include "EngineErrors.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;
using T = TsqlTokenizer;

bool isStatementStart(std::string_view sql, const TsqlToken& t) {
    static const char* const words[] = {"select",  "insert", "update",   "delete", "exec",
                                        "execute", "begin",  "if",       "create", "drop",
                                        "with",    "set",    "declare",  "return", "print",
                                        "alter",   "commit", "rollback", "pragma"};
    for (const char* w : words)
        if (T::isWord(sql, t, w)) return true;
    return false;
}

std::string systemName(const Source& s, const TsqlToken& t) {
    return lowerAscii(std::string(s.text, t.begin + 2, t.end - t.begin - 2));
}

// The index of token `t` in `s`.
size_t indexOf(const Source& s, const TsqlToken& t) {
    return static_cast<size_t>(&t - s.toks.data());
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

// Whether the word at k starts a new statement of a batch written without ";" (a T-SQL batch
// needs none): a select, insert, update or delete where SQLite's grammar has no place for one
// inside the statement that began at i.
bool impliedStart(const Source& s, size_t i, size_t k, size_t e, bool insertComplete) {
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

// End of a plain SQLite statement: the next ";" outside parentheses, or the start of a T-SQL
// unit that may follow without one.
size_t plainEnd(const Source& s, size_t i, size_t e) {
    const bool trigger =
        kw(s, i, e, "create") &&
        (kw(s, i + 1, e, "trigger") ||
         ((kw(s, i + 1, e, "temp") || kw(s, i + 1, e, "temporary")) && kw(s, i + 2, e, "trigger")));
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

}  // namespace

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

bool kw(const Source& s, size_t k, size_t e, const char* word) {
    return k < e && T::isWord(s.text, s.toks[k], word);
}

bool punct(const Source& s, size_t k, size_t e, char c) {
    return k < e && T::isPunct(s.text, s.toks[k], c);
}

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

bool blockStart(const Source& s, size_t k, size_t e) {
    if (!kw(s, k, e, "begin") || k + 1 >= e) return false;
    return !(kw(s, k + 1, e, "tran") || kw(s, k + 1, e, "transaction") ||
             kw(s, k + 1, e, "deferred") || kw(s, k + 1, e, "immediate") ||
             kw(s, k + 1, e, "exclusive") || punct(s, k + 1, e, ';'));
}

bool transactionStatement(const Source& s, size_t k, size_t e) {
    return (kw(s, k, e, "begin") || kw(s, k, e, "commit") || kw(s, k, e, "rollback")) &&
           (kw(s, k + 1, e, "tran") || kw(s, k + 1, e, "transaction"));
}

bool createProcedure(const Source& s, size_t k, size_t e) {
    if (!kw(s, k, e, "create") && !kw(s, k, e, "alter")) return false;
    ++k;
    if (kw(s, k, e, "or") && kw(s, k + 1, e, "alter")) k += 2;
    return kw(s, k, e, "procedure") || kw(s, k, e, "proc");
}

bool dropProcedure(const Source& s, size_t k, size_t e) {
    return kw(s, k, e, "drop") && (kw(s, k + 1, e, "procedure") || kw(s, k + 1, e, "proc"));
}

bool sessionOption(const Source& s, size_t k, size_t e) {
    return kw(s, k, e, "set") && k + 2 < e && s.toks[k + 1].kind == Kind::Word &&
           (kw(s, k + 2, e, "on") || kw(s, k + 2, e, "off"));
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
    if (kw(s, i, e, "exec") || kw(s, i, e, "execute")) return parseExec(s, i, e).end;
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

long long systemValue(const Source& s, const TsqlToken& t, const SessionValues& session) {
    const std::string n = systemName(s, t);
    if (n == "spid") return session.spid;
    if (n == "rowcount") return session.rowcount;
    if (n == "identity") return session.identity;
    syntaxError(s, indexOf(s, t));
}

ExecCall parseExec(const Source& s, size_t i, size_t e) {
    ExecCall call;
    size_t k = i + 1;
    call.name = objectName(s, k, e);
    if (call.name.empty()) syntaxError(s, k);
    while (k < e && !punct(s, k, e, ';')) {
        ExecArgument arg;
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
            systemValue(s, t, SessionValues{});  // a name the engine knows
            arg.from = ExecArgument::From::SystemValue;
            arg.token = k;
        } else if (t.kind == Kind::Parameter) {
            arg.from = ExecArgument::From::Parameter;
            arg.token = k;
        } else {
            // Not an argument: the statement ends here (a T-SQL statement needs no ";").
            if (!arg.name.empty()) syntaxError(s, k);
            break;
        }
        ++k;
        if (kw(s, k, e, "output") || kw(s, k, e, "out")) ++k;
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

}  // namespace plat::db::embedded
