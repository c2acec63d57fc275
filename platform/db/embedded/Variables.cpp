/*
 * Recognizes DECLARE, SET and SELECT statements that give variables their values and compiles them
 * into Assign units, which pair variable names with a select yielding one column for each, in the
 * same order. The tests pick the form of the tokens in [i, e), and the compile functions rely on
 * that choice without checking the leading keyword again. A DECLARE becomes a block with one unit
 * per variable, the other forms a single unit. Expressions go through rewrite on the way, and
 * assignedValue later fits a resulting value to the declared type.
 */
#include "Variables.h"

#include "Rewriter.h"
#include "TsqlForms.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;

// The token at k must be a parameter: its first character, the "@", is skipped, and "@Total" gives
// "total", so names match whatever their case.
std::string parameterName(const Source& s, size_t k) {
    const TsqlToken& t = s.toks[k];
    return lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1));
}

// The range must hold at least one token, since the end is read from token e - 1. Spacing between
// the tokens is kept.
std::string textOf(const Source& s, size_t i, size_t e) {
    return std::string(s.text, s.toks[i].begin, s.toks[e - 1].end - s.toks[i].begin);
}

// The next "," at depth 0 in [k, e), or e.
size_t nextComma(const Source& s, size_t k, size_t e) {
    // Counting parentheses keeps the comma inside "decimal(10, 2)" from ending a declaration.
    int depth = 0;
    for (; k < e; ++k) {
        if (punct(s, k, e, '('))
            ++depth;
        else if (punct(s, k, e, ')'))
            --depth;
        else if (depth == 0 && punct(s, k, e, ','))
            return k;
    }
    return e;
}

// The "," after the select-list item at k, or e when the list ends with it (at the clause
// that follows, or the statement's end).
size_t itemEnd(const Source& s, size_t k, size_t e) {
    // Only tokens outside parentheses count: in "@a = (select max(x) from t), @b = 1" the inner
    // "from" is passed over and the item ends at the comma after the subquery.
    int depth = 0;
    for (; k < e; ++k) {
        if (punct(s, k, e, '(')) {
            ++depth;
        } else if (punct(s, k, e, ')')) {
            --depth;
        } else if (depth == 0) {
            if (punct(s, k, e, ',')) return k;
            const TsqlToken& t = s.toks[k];
            if (t.keyword == TsqlKeyword::From || t.keyword == TsqlKeyword::Union ||
                t.keyword == TsqlKeyword::Except || t.keyword == TsqlKeyword::Intersect ||
                TsqlTokenizer::isWord(s.text, t, "where") ||
                TsqlTokenizer::isWord(s.text, t, "group") ||
                TsqlTokenizer::isWord(s.text, t, "order") ||
                TsqlTokenizer::isWord(s.text, t, "having"))
                return e;
        }
    }
    return e;
}

// A compound assignment operator (`+=` and the like) at k: its operator, else 0.
char compoundOperator(const Source& s, size_t k, size_t e) {
    // The two characters must touch: "+=" is an operator here, "+ =" is not.
    for (char c : {'+', '-', '*', '/', '%'})
        if (punct(s, k, e, c) && punct(s, k + 1, e, '=') && s.toks[k].end == s.toks[k + 1].begin)
            return c;
    return 0;
}

// The select statement of a text holding one expression.
std::string selectOf(const std::string& expression) {
    // The expression is tokenized afresh, so the range given to rewrite counts the tokens of
    // `src`, not those of the statement it came from.
    const Source src(expression);
    return "select " + rewrite(src, 0, src.toks.size(), nullptr);
}

// Finds the first select-list item behind DISTINCT or ALL and TOP. The result can lie beyond e
// when the statement stops early, so callers must compare it with e before reading the token.
size_t afterTop(const Source& s, size_t k, size_t e) {
    if (k < e && s.toks[k].kind == Kind::Word &&
        (TsqlTokenizer::isWord(s.text, s.toks[k], "distinct") ||
         TsqlTokenizer::isWord(s.text, s.toks[k], "all")))
        ++k;
    if (k < e && TsqlTokenizer::isWord(s.text, s.toks[k], "top")) {
        ++k;
        if (punct(s, k, e, '(')) {
            int depth = 0;
            for (; k < e; ++k) {
                if (punct(s, k, e, '(')) ++depth;
                if (punct(s, k, e, ')') && --depth == 0) break;
            }
        }
        // Steps over the closing parenthesis of "top (5)", where the loop stopped, or over the
        // bare count of "top 5".
        ++k;
    }
    return k;
}

}  // namespace

bool isDeclare(const Source& s, size_t i, size_t e) {
    return kw(s, i, e, TsqlKeyword::Declare);
}

bool isSetVariable(const Source& s, size_t i, size_t e) {
    return kw(s, i, e, TsqlKeyword::Set) && i + 1 < e && s.toks[i + 1].kind == Kind::Parameter;
}

bool isSelectAssign(const Source& s, size_t i, size_t e) {
    if (!kw(s, i, e, TsqlKeyword::Select)) return false;
    const size_t k = afterTop(s, i + 1, e);
    // Only the first item decides; a later one that does not start with a variable fails with 141
    // in compileSelectAssign.
    return k < e && s.toks[k].kind == Kind::Parameter &&
           (punct(s, k + 1, e, '=') || compoundOperator(s, k + 1, e) != 0);
}

Unit compileDeclare(const Source& s, size_t i, size_t e) {
    Unit block;
    block.kind = Unit::Kind::Block;
    size_t k = i + 1;
    while (k < e) {
        if (s.toks[k].kind != Kind::Parameter) syntaxError(s, k);
        Unit u;
        u.kind = Unit::Kind::Assign;
        u.declares = true;
        const std::string name = parameterName(s, k);
        ++k;
        if (kw(s, k, e, TsqlKeyword::As)) ++k;
        if (kw(s, k, e, TsqlKeyword::Table)) notSupported(QStringLiteral("table variables"));
        if (k < e && TsqlTokenizer::isWord(s.text, s.toks[k], "cursor"))
            notSupported(QStringLiteral("cursors"));
        const size_t typeBegin = k;
        // The end is fixed before the type is read. In "@a decimal(10, 2) = 1.5, @b int" it is the
        // comma before "@b", the type is "decimal(10, 2)" and the value "1.5".
        const size_t end = nextComma(s, k, e);
        while (k < end && !punct(s, k, e, '=')) ++k;
        if (k == typeBegin) syntaxError(s, k);
        const std::string type = textOf(s, typeBegin, k);
        // The parsed type serves only as a check; the unit keeps the text, which assignedValue
        // parses again.
        if (!parseType(type))
            fail(2715, QStringLiteral("Column, parameter, or variable #1: Cannot find data type "
                                      "%1.")
                           .arg(QString::fromStdString(type)));
        u.variables.emplace_back(name, type);
        if (punct(s, k, e, '=')) {
            if (k + 1 >= end) syntaxError(s, end);
            u.sql.sql = selectOf(textOf(s, k + 1, end));
        } else {
            // A variable without an initial value still gets a select, so each unit has a column
            // to assign.
            u.sql.sql = "select NULL";
        }
        // Comes after the variable's own initial value is rewritten and before those of the
        // variables that follow.
        DeclaredTypes::declare(name, type);
        block.units.push_back(std::move(u));
        k = end < e ? end + 1 : e;
    }
    if (block.units.empty()) syntaxError(s, k);
    return block;
}

Unit compileSetVariable(const Source& s, size_t i, size_t e) {
    Unit u;
    u.kind = Unit::Kind::Assign;
    const size_t k = i + 1;
    const std::string name = parameterName(s, k);
    // The type stays empty, as SET does not name it; DeclaredVariables::targets looks up the
    // declared one.
    u.variables.emplace_back(name, std::string());
    if (punct(s, k + 1, e, '=')) {
        if (k + 2 >= e) syntaxError(s, e);
        u.sql.sql = selectOf(textOf(s, k + 2, e));
    } else if (const char op = compoundOperator(s, k + 1, e)) {
        if (k + 3 >= e) syntaxError(s, e);
        // The parentheses keep the right side whole: "set @v *= 2 + 3" selects "@v * (2 + 3)", not
        // "@v * 2 + 3". It starts at k + 3 because the operator takes two tokens.
        u.sql.sql = selectOf(textOf(s, k, k + 1) + " " + op + " (" + textOf(s, k + 3, e) + ")");
    } else {
        syntaxError(s, k + 1);
    }
    return u;
}

Unit compileSelectAssign(const Source& s, size_t i, size_t e) {
    Unit u;
    u.kind = Unit::Kind::Assign;
    // The statement without its "@v =": the values become the select's columns.
    std::string text = textOf(s, i, e);
    // Token positions count from the start of the whole source, `text` from the start of this
    // statement; subtracting `base` turns one into the other.
    const size_t base = s.toks[i].begin;
    size_t k = afterTop(s, i + 1, e);
    while (k < e) {
        if (s.toks[k].kind != Kind::Parameter)
            fail(141, QStringLiteral("A SELECT statement that assigns a value to a variable must "
                                     "not be combined with data-retrieval operations."));
        u.variables.emplace_back(parameterName(s, k), std::string());
        const char op = compoundOperator(s, k + 1, e);
        if (op) {
            text[s.toks[k + 2].begin - base] = ' ';  // "@v += x" reads as "@v + x"
        } else {
            // Blanks replace "@v =" rather than removing it, which keeps the length and so the
            // positions of later tokens: "select @a = 1, @b = x from t" is left with the columns 1
            // and x.
            for (size_t c = s.toks[k].begin; c < s.toks[k + 1].end; ++c) text[c - base] = ' ';
        }
        // At FROM or another closing clause this gives e, which ends the loop and leaves the
        // clause in the text.
        k = itemEnd(s, k, e);
        if (k >= e) break;
        ++k;
    }
    const Source src(text);
    u.sql.sql = rewrite(src, 0, src.toks.size(), nullptr);
    return u;
}

// An empty type, as for a procedure's parameter, leaves the value unconverted. The declaration
// default matters for a type without a length: "abc" assigned to a plain varchar becomes "a",
// where CAST would allow 30 characters.
Literal assignedValue(const TsqlValue& v, const std::string& type) {
    TsqlValue converted = v;
    if (!type.empty())
        if (const std::optional<TsqlType> t = parseType(type))
            converted = convertValue(v, *t, -1, LengthDefault::Declaration);
    // Only the plain value goes into the literal, not the subtype, so a converted date goes on as
    // text.
    switch (converted.kind) {
        case TsqlValue::Kind::Null:
            return Literal{};
        case TsqlValue::Kind::Int:
            return Literal::integer(converted.i);
        case TsqlValue::Kind::Real:
            return Literal{Literal::Type::Real, 0, converted.d, {}};
        case TsqlValue::Kind::Text:
            break;
    }
    return Literal::text(std::move(converted.s));
}

}  // namespace plat::db::embedded
