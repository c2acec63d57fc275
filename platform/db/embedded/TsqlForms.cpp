/*
 * Rewrites one tokenized T-SQL statement into SQLite's terms. rewriteTsqlForms first refuses
 * constructs the engine cannot carry out, then handles SELECT ... INTO and TRUNCATE TABLE as whole
 * statements, and leaves everything else to a FormsWriter walk over the tokens. DeclaredTypes
 * keeps, per thread, the types of variables whose values need them restored; the list lives only
 * while at least one DeclaredTypes object exists, so a declaration made outside a compilation is
 * ignored.
 */
#include "TsqlForms.h"

#include "FormsWriter.h"
#include "TsqlTypes.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;

// Gives an empty string past the end and for tokens that are not words, so callers can look ahead
// with k + 1 or k + 2 without checking bounds.
std::string lowerAt(const Source& s, size_t k, size_t e) {
    if (k >= e || s.toks[k].kind != Kind::Word) return {};
    return lowerAscii(std::string(s.text, s.toks[k].begin, s.toks[k].end - s.toks[k].begin));
}

// Raises the failure for the first construct in [i, e) the engine does not carry out.
void refuseUnsupported(const Source& s, size_t i, size_t e) {
    // Compared with the first word of the statement only, so a column named `open` or `use` inside
    // a query is not refused.
    static const std::pair<const char*, const char*> kStatements[] = {
        {"merge", "MERGE"},         {"while", "WHILE"},         {"goto", "GOTO"},
        {"raiserror", "RAISERROR"}, {"throw", "THROW"},         {"waitfor", "WAITFOR"},
        {"open", "cursors"},        {"fetch", "cursors"},       {"close", "cursors"},
        {"deallocate", "cursors"},  {"break", "BREAK"},         {"continue", "CONTINUE"},
        {"bulk", "BULK INSERT"},    {"use", "USE"},             {"grant", "GRANT"},
        {"revoke", "REVOKE"},       {"deny", "DENY"},
    };
    // Refused only when a '(' follows the word, so the same words still serve as plain names.
    static const std::pair<const char*, const char*> kCalls[] = {
        {"openquery", "OPENQUERY"},     {"openrowset", "OPENROWSET"},
        {"opendatasource", "OPENDATASOURCE"}, {"openjson", "OPENJSON"},
        {"openxml", "OPENXML"},         {"contains", "full-text search (CONTAINS)"},
        {"freetext", "full-text search (FREETEXT)"},
        {"containstable", "full-text search (CONTAINSTABLE)"},
        {"freetexttable", "full-text search (FREETEXTTABLE)"},
        {"rollup", "GROUP BY ROLLUP"},  {"cube", "GROUP BY CUBE"},
        {"pivot", "PIVOT"},             {"unpivot", "UNPIVOT"},
        {"option", "query hints (OPTION)"},
    };
    const std::string first = lowerAt(s, i, e);
    for (const auto& [w, what] : kStatements)
        if (first == w) notSupported(QString::fromLatin1(what));
    for (size_t k = i; k < e; ++k) {
        const std::string w = lowerAt(s, k, e);
        if (w.empty()) {
            // Only a literal pattern directly between LIKE and ESCAPE can be inspected here; one
            // built from an expression passes.
            if (s.toks[k].kind == Kind::String && k > i && lowerAt(s, k - 1, e) == "like" &&
                lowerAt(s, k + 1, e) == "escape" &&
                TsqlTokenizer::stringValue(s.text, s.toks[k]).find('[') != std::string::npos)
                notSupported(QStringLiteral("character sets ([...]) in LIKE patterns with ESCAPE"));
            continue;
        }
        if (w == "apply" && k > i) {
            const std::string before = lowerAt(s, k - 1, e);
            if (before == "cross") notSupported(QStringLiteral("CROSS APPLY"));
            if (before == "outer") notSupported(QStringLiteral("OUTER APPLY"));
        }
        if (punct(s, k + 1, e, '('))
            for (const auto& [c, what] : kCalls)
                if (w == c) notSupported(QString::fromLatin1(what));
        const std::string next = lowerAt(s, k + 1, e);
        if ((w == "begin" || w == "end") && (next == "try" || next == "catch"))
            notSupported(QStringLiteral("TRY...CATCH"));
        if (w == "for" && (next == "xml" || next == "json" || next == "browse"))
            notSupported(QStringLiteral("FOR %1").arg(QString::fromStdString(next).toUpper()));
        // The following word decides, so OUTPUT used to mark a parameter is not taken for the
        // clause.
        if (w == "output" && (next == "inserted" || next == "deleted"))
            notSupported(QStringLiteral("the OUTPUT clause"));
        if (w == "grouping" && next == "sets") notSupported(QStringLiteral("GROUPING SETS"));
        if (w == "at" && next == "time" && lowerAt(s, k + 2, e) == "zone")
            notSupported(QStringLiteral("AT TIME ZONE"));
        if ((w == "update" || w == "delete") && next == "top")
            notSupported(QStringLiteral("TOP in UPDATE and DELETE"));
    }
}

// `select list into T from ...` becomes `create table T as select list from ...`.
std::optional<std::string> selectInto(const Source& s, size_t i, size_t e) {
    if (!kw(s, i, e, TsqlKeyword::Select)) return std::nullopt;
    int depth = 0;
    size_t into = e;
    // Looks for INTO outside parentheses and stops at the first FROM or UNION there, since the
    // target stands right after the select list.
    for (size_t k = i; k < e; ++k) {
        if (punct(s, k, e, '('))
            ++depth;
        else if (punct(s, k, e, ')'))
            --depth;
        else if (depth == 0 && (kw(s, k, e, TsqlKeyword::From) || kw(s, k, e, TsqlKeyword::Union)))
            break;
        else if (depth == 0 && lowerAt(s, k, e) == "into") {
            into = k;
            break;
        }
    }
    if (into == e) return std::nullopt;
    size_t after = into + 1;
    const std::string target = objectName(s, after, e);
    if (target.empty()) syntaxError(s, after);
    const bool temp = target[0] == '#';
    FormsWriter writer(s, i);
    std::string out = temp ? "create temp table " : "create table ";
    std::string name;
    // The name is written as a quoted identifier, so a quote inside it is doubled. The '#' of a
    // temporary table stays part of the name.
    for (char c : target) {
        if (c == '"') name += '"';
        name += c;
    }
    out += '"' + name + "\" as ";
    // Two walks leave out `into T`: `select a into #t from b` becomes `create temp table "#t" as
    // select a from b`.
    writer.walk(i, into, out);
    writer.walk(after, e, out);
    return out;
}

}  // namespace

namespace {
// Pairs of name and type text in order of declaration, shared by all DeclaredTypes objects of the
// thread.
thread_local std::vector<std::pair<std::string, std::string>> tlDeclared;
thread_local int tlCompilations = 0;
}  // namespace

DeclaredTypes::DeclaredTypes() {
    // Only the outermost compilation clears the list, so a nested one neither loses nor wipes the
    // declarations of the one around it.
    if (tlCompilations++ == 0) tlDeclared.clear();
}

DeclaredTypes::~DeclaredTypes() {
    if (--tlCompilations == 0) tlDeclared.clear();
}

void DeclaredTypes::declare(const std::string& name, const std::string& type) {
    if (tlCompilations == 0) return;
    const std::optional<TsqlType> t = parseType(type);
    // Text, integer and float variables keep their meaning without a cast; decimals, money, dates
    // and times are recorded.
    if (!t || t->isText() || t->isInteger() || t->base == TsqlType::Base::Float) return;
    tlDeclared.emplace_back(name, lowerAscii(type));
}

// Searches from the back, so the latest recorded declaration of a name wins. The pointer refers
// into the list: use it before the next declare or the end of the compilation.
const std::string* DeclaredTypes::typeOf(const std::string& name) {
    for (auto it = tlDeclared.rbegin(); it != tlDeclared.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

void notSupported(const QString& what) {
    fail(kNotSupported, QStringLiteral("The embedded engine does not support %1.").arg(what));
}

std::optional<std::string> rewriteTsqlForms(const Source& s, size_t i, size_t e) {
    if (i >= e) return std::nullopt;
    // Runs before any rewriting, so an unsupported construct fails by name instead of being partly
    // translated.
    refuseUnsupported(s, i, e);
    if (std::optional<std::string> into = selectInto(s, i, e)) return into;
    if (lowerAt(s, i, e) == "truncate" && lowerAt(s, i + 1, e) == "table") {
        // Starts after the two words `truncate table`, so `truncate table T` becomes `delete from
        // T`.
        FormsWriter writer(s, i + 2);
        std::string out = "delete from ";
        writer.walk(i + 2, e, out);
        return out;
    }
    FormsWriter writer(s, i);
    std::string out;
    out.reserve(s.toks[e - 1].end - s.toks[i].begin + 32);
    writer.walk(i, e, out);
    // An unchanged walk returns nothing, which tells the caller to keep the original text.
    if (!writer.changed()) return std::nullopt;
    return out;
}

}  // namespace plat::db::embedded
