// The expression forms of FormsWriter: operators with T-SQL's typing and the functions whose
// syntax or meaning SQLite does not share.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "ConversionFunctions.h"
#include "FormsWriter.h"
#include "OperatorFunctions.h"
#include "StringFunctions.h"
#include "TsqlForms.h"
#include "TsqlTypes.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;

// Words that are never an operand where they stand: clause and operator words, in alphabetical
// order (looked up by halving: every word of every statement is looked up).
constexpr std::string_view kClauseWords[] = {
    "abort",    "action",     "after",      "all",       "alter",     "and",       "as",
    "asc",      "autoincrement", "before",  "begin",     "between",   "by",        "cascade",
    "check",    "collate",    "commit",     "conflict",  "constraint", "create",   "cross",
    "declare",  "default",    "deferrable", "deferred",  "delete",    "desc",      "distinct",
    "do",       "drop",       "each",       "else",      "end",       "escape",    "except",
    "exclusive", "exec",      "execute",    "exists",    "explain",   "fail",      "filter",
    "following", "for",       "foreign",    "from",      "full",      "glob",      "go",
    "group",    "having",     "if",         "ignore",    "immediate", "in",        "index",
    "initially", "inner",     "insert",     "instead",   "intersect", "into",      "is",
    "isnull",   "join",       "key",        "left",      "like",      "limit",     "match",
    "natural",  "no",         "not",        "nothing",   "notnull",   "of",        "offset",
    "on",       "or",         "order",      "outer",     "over",      "partition", "percent",
    "plan",     "pragma",     "preceding",  "primary",   "print",     "query",     "range",
    "references", "regexp",   "replace",    "restrict",  "return",    "returning", "right",
    "rollback", "row",        "rows",       "select",    "set",       "table",     "temp",
    "temporary", "then",      "ties",       "top",       "tran",      "transaction", "trigger",
    "unbounded", "union",     "unique",     "update",    "using",     "vacuum",    "values",
    "view",     "when",       "where",      "window",    "with",      "within",
};

// The binary search below relies on this order; a word added in the wrong place stops the build
// instead of being missed at run time.
static_assert(std::is_sorted(std::begin(kClauseWords), std::end(kClauseWords)));

bool isClauseWord(const std::string& w) {
    return std::binary_search(std::begin(kClauseWords), std::end(kClauseWords),
                              std::string_view(w));
}

// Functions that keep their name and arguments but are words SQLite reserves: they are
// operands only when a "(" follows.
bool callableClauseWord(const std::string& w) {
    return w == "left" || w == "right" || w == "replace" || w == "isnull";
}

// Callers pass only the five arithmetic operators, so the default case stands for "%".
const char* operatorFunction(char op) {
    switch (op) {
        case '+':
            return kAddFunction;
        case '-':
            return kSubtractFunction;
        case '*':
            return kMultiplyFunction;
        case '/':
            return kDivideFunction;
        default:
            return kModuloFunction;
    }
}

// The functions whose first argument is a bare date part, which SQLite would otherwise read as a
// column name.
bool isDatePartFunction(const std::string& w) {
    return w == "dateadd" || w == "datediff" || w == "datepart" || w == "datename";
}

}  // namespace

// The source text between token k and the one before it, so that rewritten statements keep their
// spacing. It is empty up to first_, which also keeps k - 1 from wrapping at token 0, and past the
// last token.
std::string FormsWriter::gap(size_t k) const {
    if (k <= first_ || k >= s_.toks.size()) return {};
    return s_.text.substr(s_.toks[k - 1].end, s_.toks[k].begin - s_.toks[k - 1].end);
}

std::string FormsWriter::raw(size_t k) const {
    return s_.text.substr(s_.toks[k].begin, s_.toks[k].end - s_.toks[k].begin);
}

// Gives an empty string past the end or for a token that is not a word, so callers can compare the
// result without checking the index first. raw, in contrast, needs a valid index.
std::string FormsWriter::lowerWord(size_t k) const {
    if (k >= s_.toks.size() || s_.toks[k].kind != Kind::Word) return {};
    return lowerAscii(raw(k));
}

bool FormsWriter::word(size_t k, size_t e, const char* lower) const {
    return k < e && TsqlTokenizer::isWord(s_.text, s_.toks[k], lower);
}

// The index of the ")" that matches the "(" at open: in `f(a,(b))` the inner pair raises the depth
// to 2 and back to 1, and the last token brings it to 0. Without a match the result is e, which
// callers test before they write a ")".
size_t FormsWriter::closing(size_t open, size_t e) const {
    int depth = 0;
    for (size_t k = open; k < e; ++k) {
        if (punctAt(k, e, '('))
            ++depth;
        else if (punctAt(k, e, ')') && --depth == 0)
            return k;
    }
    return e;
}

// Finds the END of the CASE at k. A nested CASE raises the depth and its END lowers it again, so
// only an END met at depth 0 is the right one. A CASE without one is a syntax error.
size_t FormsWriter::caseEnd(size_t k, size_t e) const {
    int depth = 0;
    for (size_t j = k + 1; j < e; ++j) {
        if (kw(s_, j, e, TsqlKeyword::Case))
            ++depth;
        else if (kw(s_, j, e, TsqlKeyword::End) && depth-- == 0)
            return j;
    }
    syntaxError(s_, e);
}

// Writes token k with the gap before it, unchanged except for two kinds of name that SQLite cannot
// read as they stand. Other bracketed names are copied, as SQLite accepts [name] too.
void FormsWriter::putToken(size_t k, std::string& out) {
    const TsqlToken& t = s_.toks[k];
    out += gap(k);
    if (t.kind == Kind::Word && s_.text[t.begin] == '#') {
        // A #temporary table: SQLite's temp schema, which only this connection sees.
        out += '"';
        out.append(s_.text, t.begin, t.end - t.begin);  // a word holds no quote
        out += '"';
        markChanged();
        return;
    }
    if (t.kind == Kind::QuotedName && s_.text[t.begin] == '[' &&
        std::string_view(s_.text).substr(t.begin, t.end - t.begin).find("]]") !=
            std::string_view::npos) {
        // SQLite's brackets know no doubled "]": the name goes in double quotes.
        std::string name = TsqlTokenizer::name(s_.text, t);
        out += '"';
        for (char c : name) {
            // A double quote inside the name is doubled, or it would end the quoted name early.
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
        markChanged();
        return;
    }
    out.append(s_.text, t.begin, t.end - t.begin);
}

// The colon and the word must touch: `:id` is a parameter, `: id` is not.
bool FormsWriter::namedParameter(size_t k, size_t e) const {
    return punctAt(k, e, ':') && k + 1 < e && s_.toks[k + 1].kind == Kind::Word &&
           s_.toks[k].end == s_.toks[k + 1].begin;
}

// Tells whether an operand can begin at token k, which must be a valid index. The operator loops
// ask this before they treat a sign as arithmetic: in `5 * from t` the star is followed by a
// clause word, so it is no multiplication. CASE is not among the clause words and does start an
// operand.
bool FormsWriter::startsOperand(size_t k, size_t e) const {
    const TsqlToken& t = s_.toks[k];
    switch (t.kind) {
        case Kind::Number:
        case Kind::String:
        case Kind::Parameter:
        case Kind::SystemValue:
        case Kind::QuotedName:
            return true;
        case Kind::Punct:
            return punctAt(k, e, '(') || punctAt(k, e, '-') || punctAt(k, e, '+') ||
                   punctAt(k, e, '~') || namedParameter(k, e);
        case Kind::Word: {
            const std::string w = lowerWord(k);
            if (!isClauseWord(w)) return true;
            return callableClauseWord(w) && punctAt(k + 1, e, '(');
        }
    }
    return false;
}

// Wraps the left side built so far in a function call, so a chain nests to the left: `a - b - c`
// becomes subtract(subtract(a, b), c), with the real names from operatorFunction. The leading
// space is needed because the gap before the left operand now lies inside the parentheses.
// Clearing numberLiteral sends the operators that follow through functions as well.
void FormsWriter::combine(Piece& left, char op, const Piece& right) {
    left.text = std::string(" ") + operatorFunction(op) + "(" + left.text + "," + right.text + ")";
    left.numberLiteral = false;
    markChanged();
}

// Handles the lowest of the three precedence levels and, like the two below it, appends to out and
// returns the index of the first token it did not consume. For `1 + 2 * x` the right side comes
// back as multiply(2, x), which is no literal, so the sum becomes add(1, multiply(2, x)). An
// operator followed by "=" ends the expression, since `+=` is an assignment.
size_t FormsWriter::additive(size_t k, size_t e, Piece& out) {
    k = multiplicative(k, e, out);
    while (k + 1 < e && (punctAt(k, e, '+') || punctAt(k, e, '-')) && !punctAt(k + 1, e, '=') &&
           startsOperand(k + 1, e)) {
        const char op = s_.text[s_.toks[k].begin];
        Piece right;
        // The right side is read one level down, not with additive itself; otherwise `a - 4 - 3`
        // would group as a - (4 - 3).
        const size_t next = multiplicative(k + 1, e, right);
        if (out.numberLiteral && right.numberLiteral)
            out.text += gap(k) + op + right.text;  // numbers alone: SQLite's own arithmetic
        else
            combine(out, op, right);
        k = next;
    }
    return k;
}

// In `2 * 3 / 4` the product stays as plain text and becomes the first argument of the division
// call. A product of literals remains a literal, so `1 + 2 * 3` reaches SQLite unchanged.
size_t FormsWriter::multiplicative(size_t k, size_t e, Piece& out) {
    k = unary(k, e, out);
    while (k + 1 < e && (punctAt(k, e, '*') || punctAt(k, e, '/') || punctAt(k, e, '%')) &&
           !punctAt(k + 1, e, '=') && startsOperand(k + 1, e)) {
        const char op = s_.text[s_.toks[k].begin];
        Piece right;
        const size_t next = unary(k + 1, e, right);
        // Numbers alone are SQLite's, but for a division: SQLite's gives NULL for 1/0.
        if (out.numberLiteral && right.numberLiteral && op == '*')
            out.text += gap(k) + op + right.text;
        else
            combine(out, op, right);
        k = next;
    }
    return k;
}

// The sign binds tighter than any binary operator, so `-a * b` becomes multiply(-a, b). The
// recursion takes several signs in a row.
size_t FormsWriter::unary(size_t k, size_t e, Piece& out) {
    if ((punctAt(k, e, '-') || punctAt(k, e, '+') || punctAt(k, e, '~')) && k + 1 < e &&
        startsOperand(k + 1, e)) {
        std::string sign = gap(k) + raw(k);
        Piece operand;
        const size_t next = unary(k + 1, e, operand);
        out.text += sign + operand.text;
        // -5 still counts as a plain number, so `1 + -5` is left to SQLite, but ~5 does not.
        out.numberLiteral = operand.numberLiteral && !punctAt(k, e, '~');
        return next;
    }
    return primary(k, e, out);
}

// Writes a single operand and returns the index after it. There must be a token at k. The order of
// the tests matters: parameters, parentheses, CASE and calls have to be recognised before the
// general name and single-token branches at the end.
size_t FormsWriter::primary(size_t k, size_t e, Piece& out) {
    const TsqlToken& t = s_.toks[k];
    if (t.kind == Kind::Number) {
        putToken(k, out.text);
        out.numberLiteral = true;
        return k + 1;
    }
    if (namedParameter(k, e)) {  // a bound value's ":name"
        // The word is copied directly, so a parameter that shares its name with a function is not
        // rewritten.
        putToken(k, out.text);
        putToken(k + 1, out.text);
        return k + 2;
    }
    if (t.kind == Kind::Parameter) {
        // The type is looked up without the leading character and in lower case, so the variable's
        // spelling may vary. A parameter with a known type is wrapped in a cast to it; one without
        // falls through to the plain copy at the end.
        const std::string name = lowerAscii(raw(k).substr(1));
        if (const std::string* type = DeclaredTypes::typeOf(name)) {
            out.text += gap(k) + " " + kCastFunction + "(" + raw(k) + ", " +
                        TsqlTokenizer::quote(*type) + ")";
            markChanged();
            return k + 1;
        }
    }
    if (punctAt(k, e, '(')) {
        // If the parenthesis is never closed, close equals e: no ")" is written and the returned
        // index stays within e.
        const size_t close = closing(k, e);
        out.text += gap(k) + "(";
        walk(k + 1, close, out.text);
        // Only a single number in parentheses is still a literal: `(5) * 2` is left to SQLite,
        // while `(1 + 2) * 3` becomes a call.
        out.numberLiteral = close == k + 2 && s_.toks[k + 1].kind == Kind::Number;
        if (close < e) out.text += gap(close) + ")";
        return std::min(close + 1, e);
    }
    if (kw(s_, k, e, TsqlKeyword::Case)) {
        const size_t end = caseEnd(k, e);
        putToken(k, out.text);
        walk(k + 1, end, out.text);
        putToken(end, out.text);
        return end + 1;
    }
    if (t.kind == Kind::Word) {
        const std::string w = lowerWord(k);
        // SQLite's own CURRENT_TIMESTAMP is in UTC with whole seconds, so the word is sent to the
        // engine's getdate instead.
        if (w == "current_timestamp") {
            out.text += gap(k) + " getdate()";
            markChanged();
            return k + 1;
        }
        if (punctAt(k + 1, e, '(')) return functionCall(k, k + 1, e, out);
    }
    if (t.kind == Kind::Word || t.kind == Kind::QuotedName) {
        putToken(k, out.text);
        ++k;
        // Takes in the rest of a dotted name, such as `t.[a b]` or `t.*`. Parts after a dot are
        // copied without a lookup, so a column written `t.current_timestamp` keeps its name.
        while (punctAt(k, e, '.') && k + 1 < e &&
               (s_.toks[k + 1].kind == Kind::Word || s_.toks[k + 1].kind == Kind::QuotedName ||
                punctAt(k + 1, e, '*'))) {
            putToken(k, out.text);
            putToken(k + 1, out.text);
            k += 2;
        }
        return k;
    }
    // Strings, system values, parameters without a known type and stray punctuation are copied one
    // token at a time, so the caller always moves on.
    putToken(k, out.text);
    return k + 1;
}

// Rewrites the call whose name and "(" stand at the given indexes and returns the index after its
// ")". Each special form writes its own head and passes the arguments to walk, so calls nested
// inside are rewritten too. A name that matches no form reaches the end with its spelling kept.
size_t FormsWriter::functionCall(size_t name, size_t open, size_t e, Piece& out) {
    const size_t close = closing(open, e);
    const std::string w = lowerWord(name);
    std::string& o = out.text;
    // Finds the first token outside nested parentheses that passes the test, or gives close if
    // there is none. In `cast(cast(a as int) as varchar(10))` it skips the inner AS, and in
    // `convert(decimal(10,2), x)` the comma inside the type.
    auto topLevel = [&](size_t from, auto test) -> size_t {
        int depth = 0;
        for (size_t k = from; k < close; ++k) {
            if (punctAt(k, e, '('))
                ++depth;
            else if (punctAt(k, e, ')'))
                --depth;
            else if (depth == 0 && test(k))
                return k;
        }
        return close;
    };
    auto finish = [&]() {
        if (close < e) o += gap(close) + ")";
        return std::min(close + 1, e);
    };
    // Turns the type between the two indexes into a quoted string, as the SQL functions take it as
    // an argument: `DECIMAL(10,2)` becomes 'decimal(10,2)'. An empty range is a syntax error. For
    // a type parseType refuses, the listed names are reported as unsupported and others as
    // undefined.
    auto typeText = [&](size_t from, size_t to) {
        if (from >= to) syntaxError(s_, to);
        const std::string text = s_.text.substr(s_.toks[from].begin,
                                                s_.toks[to - 1].end - s_.toks[from].begin);
        if (!parseType(text)) {
            if (s_.toks[from].kind == Kind::Word &&
                (lowerWord(from) == "uniqueidentifier" || lowerWord(from) == "varbinary" ||
                 lowerWord(from) == "binary" || lowerWord(from) == "xml" ||
                 lowerWord(from) == "sql_variant" || lowerWord(from) == "datetimeoffset" ||
                 lowerWord(from) == "image"))
                notSupported(QStringLiteral("the data type %1").arg(QString::fromStdString(text)));
            fail(243, QStringLiteral("Type %1 is not a defined system type.")
                          .arg(QString::fromStdString(text)));
        }
        return TsqlTokenizer::quote(lowerAscii(text));
    };
    if (w == "cast" || w == "try_cast") {
        // The two walks around AS leave the keyword itself out: `cast(x as int)` becomes a call
        // with x and 'int'.
        const size_t as = topLevel(open + 1, [&](size_t k) { return kw(s_, k, e, TsqlKeyword::As); });
        if (as >= close) syntaxError(s_, close);
        o += gap(name) + " " + (w == "cast" ? kCastFunction : kTryCastFunction) + "(";
        walk(open + 1, as, o);
        o += ", " + typeText(as + 1, close);
        markChanged();
        return finish();
    }
    if (w == "convert" || w == "try_convert") {
        const size_t comma = topLevel(open + 1, [&](size_t k) { return punctAt(k, e, ','); });
        if (comma >= close) syntaxError(s_, close);
        // The arguments keep their order, type first, and an optional style simply follows the
        // value: `convert(varchar(10), d, 120)` passes 'varchar(10)', d and 120.
        o += gap(name) + " " + (w == "convert" ? kConvertFunction : kTryConvertFunction) + "(" +
             typeText(open + 1, comma) + ",";
        walk(comma + 1, close, o);
        markChanged();
        return finish();
    }
    if (isDatePartFunction(w) && open + 1 < close && s_.toks[open + 1].kind == Kind::Word) {
        // Only the date part is replaced; the walk starts at the comma after it, so `datepart(MM,
        // d)` becomes datepart('mm', d). A first argument that is not a word skips this branch.
        o += gap(name) + " " + w + "(" + TsqlTokenizer::quote(lowerWord(open + 1));
        walk(open + 2, close, o);
        markChanged();
        return finish();
    }
    if (w == "trim") {
        const size_t from = topLevel(open + 1, [&](size_t k) { return kw(s_, k, e, TsqlKeyword::From); });
        if (word(open + 1, close, "both") || word(open + 1, close, "leading") ||
            word(open + 1, close, "trailing"))
            notSupported(QStringLiteral("TRIM with BOTH, LEADING or TRAILING"));
        if (from < close) {  // trim(characters from text)
            // SQLite's trim takes the text first and the characters second, so the two sides of
            // FROM change places: `trim('x' from s)` becomes trim(s, 'x'). A trim without FROM
            // goes on to the plain copy below.
            o += gap(name) + " trim(";
            walk(from + 1, close, o);
            o += ",";
            walk(open + 1, from, o);
            markChanged();
            return finish();
        }
    }
    // For these functions the arguments already fit and only the name differs: `isnull(a, 0)`
    // becomes coalesce(a, 0).
    const char* renamed = nullptr;
    if (w == "left")
        renamed = kLeftFunction;
    else if (w == "right")
        renamed = kRightFunction;
    else if (w == "isnull")
        renamed = "coalesce";
    else if (w == "count_big")
        renamed = "count";
    else if (w == "string_agg") {
        // WITHIN GROUP stands after the closing parenthesis, so it is looked for behind the call
        // and not among the arguments.
        if (word(close + 1, e, "within"))
            notSupported(QStringLiteral("STRING_AGG ... WITHIN GROUP"));
        renamed = "group_concat";
    }
    if (renamed) {
        o += gap(name) + " " + renamed + "(";
        walk(open + 1, close, o);
        markChanged();
        return finish();
    }
    // An old-style table hint: `from T (nolock)`.
    if (close == open + 2 && (lowerWord(open + 1) == "nolock" || lowerWord(open + 1) == "readuncommitted")) {
        // Only the name is written, which turns `T (nolock)` into `T`; SQLite would take the
        // parentheses for the arguments of a table-valued function.
        putToken(name, o);
        markChanged();
        return close + 1;
    }
    // Calls with no special form keep their name and the gap before "(", but their arguments are
    // still walked.
    putToken(name, o);
    o += gap(open) + "(";
    walk(open + 1, close, o);
    return finish();
}

}  // namespace plat::db::embedded
