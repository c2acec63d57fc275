// The query forms of FormsWriter: TOP, table hints and #temporary tables.
#include "FormsWriter.h"
#include "TsqlForms.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;

constexpr const char* kTableHints[] = {
    "nolock",      "readuncommitted", "readcommitted", "readcommittedlock", "repeatableread",
    "serializable", "holdlock",       "updlock",       "rowlock",           "paglock",
    "tablock",     "tablockx",        "xlock",         "nowait",            "readpast",
    "forceseek",   "forcescan",       "noexpand",      "index",             "snapshot",
    "keepidentity", "keepdefaults",   "ignore_constraints", "ignore_triggers",
};

// A LIKE pattern as a GLOB pattern that matches the same texts without regard to (ASCII) case:
// % and _ become * and ?, a character set keeps its ranges and negation, letters match both
// cases, GLOB's own * ? [ stand for themselves.
std::string globOfLike(const std::string& p) {
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto other = [](char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c - 'A' + 'a');
    };
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '%') {
            out += '*';
        } else if (c == '_') {
            out += '?';
        } else if (c == '*' || c == '?') {
            out += '[';
            out += c;
            out += ']';
        } else if (c == '[') {
            const size_t start = i + 1 + (i + 1 < p.size() && p[i + 1] == '^' ? 1 : 0);
            const size_t close = p.find(']', start + 1);
            if (start >= p.size() || close == std::string::npos) {
                out += "[[]";
                continue;
            }
            out += '[';
            if (start > i + 1) out += '^';
            std::string extra;
            for (size_t k = start; k < close; ++k) {
                out += p[k];
                if (k + 2 < close && p[k + 1] == '-' && isLetter(p[k]) && isLetter(p[k + 2])) {
                    out += p.substr(k + 1, 2);
                    extra += other(p[k]);
                    extra += '-';
                    extra += other(p[k + 2]);
                    k += 2;
                } else if (isLetter(p[k])) {
                    extra += other(p[k]);
                }
            }
            out += extra + ']';
            i = close;
        } else if (isLetter(c)) {
            out += '[';
            out += c;
            out += other(c);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

bool isTableHint(const std::string& w) {
    for (const char* h : kTableHints)
        if (w == h) return true;
    return false;
}

}  // namespace

void FormsWriter::walk(size_t k, size_t e, std::string& out) {
    while (k < e) {
        flushLimits(k, out);
        if (kw(s_, k, e, TsqlKeyword::Select)) {
            putToken(k, out);
            ++k;
            if (word(k, e, "distinct") || word(k, e, "all")) putToken(k++, out);
            k = top(k, e);
            continue;
        }
        if (const size_t next = tableHint(k, e); next != k) {
            k = next;
            continue;
        }
        if (const size_t next = likeSets(k, e, out); next != k) {
            k = next;
            continue;
        }
        if (const size_t next = createTemp(k, e, out); next != k) {
            k = next;
            continue;
        }
        if (startsOperand(k, e)) {
            Piece p;
            k = additive(k, e, p);
            out += p.text;
            continue;
        }
        putToken(k, out);
        ++k;
    }
    flushLimits(e, out);
}

void FormsWriter::flushLimits(size_t k, std::string& out) {
    for (auto it = limits_.begin(); it != limits_.end();) {
        if (it->first == k) {
            out += it->second;
            it = limits_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t FormsWriter::queryEnd(size_t k, size_t e) const {
    int depth = 0;
    for (size_t j = k; j < e; ++j) {
        if (punctAt(j, e, '(')) {
            ++depth;
        } else if (punctAt(j, e, ')')) {
            if (depth-- == 0) return j;
        } else if (depth == 0 && punctAt(j, e, ';')) {
            return j;
        } else if (depth == 0 && (kw(s_, j, e, TsqlKeyword::Union) ||
                                  kw(s_, j, e, TsqlKeyword::Except) ||
                                  kw(s_, j, e, TsqlKeyword::Intersect))) {
            notSupported(QStringLiteral("TOP in a query joined to another by UNION, EXCEPT or "
                                        "INTERSECT"));
        }
    }
    return e;
}

// `top n`, `top (n)`, `top (n) percent` become a LIMIT at the end of the query; a percentage
// counts the query's rows and rounds up, as SQL Server does.
size_t FormsWriter::top(size_t k, size_t e) {
    if (!word(k, e, "top")) return k;
    size_t j = k + 1;
    std::string count;
    if (punctAt(j, e, '(')) {
        const size_t close = closing(j, e);
        if (close >= e) syntaxError(s_, e);
        count.push_back('(');
        walk(j + 1, close, count);
        count += ")";
        j = close + 1;
    } else if (j < e && (s_.toks[j].kind == Kind::Number || s_.toks[j].kind == Kind::Parameter)) {
        count = raw(j);
        ++j;
    } else {
        syntaxError(s_, j);
    }
    const bool percent = word(j, e, "percent");
    if (percent) ++j;
    if (word(j, e, "with") && word(j + 1, e, "ties")) notSupported(QStringLiteral("TOP ... WITH TIES"));
    const size_t end = queryEnd(j, e);
    std::string limit;
    if (percent) {
        FormsWriter rest(s_, first_);
        std::string query;
        rest.walk(j, end, query);
        limit = " limit (select cast(ceiling(count(*) * " + count +
                " / 100.0) as integer) from (select " + query + "))";
    } else {
        limit = " limit " + count;
    }
    limits_.emplace_back(end, std::move(limit));
    markChanged();
    return j;
}

// `T with (nolock)` and the other table hints: read, and left out (SQLite's reads never block
// nor take locks a hint could change).
size_t FormsWriter::tableHint(size_t k, size_t e) {
    if (!kw(s_, k, e, TsqlKeyword::With) || !punctAt(k + 1, e, '(') || k <= first_) return k;
    const TsqlToken& before = s_.toks[k - 1];
    if (before.kind != Kind::Word && before.kind != Kind::QuotedName) return k;
    const size_t close = closing(k + 1, e);
    if (close >= e || !isTableHint(lowerWord(k + 2))) return k;
    markChanged();
    return close + 1;
}

// `x like '[a-c]%'`: SQLite's LIKE knows no character sets; GLOB does, so a pattern literal
// that holds one runs as the GLOB pattern that matches the same texts.
size_t FormsWriter::likeSets(size_t k, size_t e, std::string& out) {
    if (!word(k, e, "like") || k + 1 >= e || s_.toks[k + 1].kind != Kind::String ||
        word(k + 2, e, "escape"))
        return k;
    const std::string pattern = TsqlTokenizer::stringValue(s_.text, s_.toks[k + 1]);
    if (pattern.find('[') == std::string::npos) return k;
    out += gap(k) + "glob" + gap(k + 1) + TsqlTokenizer::quote(globOfLike(pattern));
    markChanged();
    return k + 2;
}

// `create table #name` makes a table in SQLite's temp schema: private to the connection and
// dropped with it.
size_t FormsWriter::createTemp(size_t k, size_t e, std::string& out) {
    if (!kw(s_, k, e, TsqlKeyword::Create) || !kw(s_, k + 1, e, TsqlKeyword::Table) ||
        k + 2 >= e || s_.toks[k + 2].kind != Kind::Word || s_.text[s_.toks[k + 2].begin] != '#')
        return k;
    out += gap(k) + "create temp table";
    markChanged();
    return k + 2;
}

}  // namespace plat::db::embedded
