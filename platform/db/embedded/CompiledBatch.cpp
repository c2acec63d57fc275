/*
 * Turns the text of a batch or a procedure into a tree of units that can be kept and run
 * repeatedly. The "?" markers are numbered first, then the text is tokenized, cut into units by
 * unitEnd, and each unit is classified and its SQL rewritten for SQLite. No statement is run or
 * prepared here. A StatementFailure met while compiling units is stored in the tree as an error
 * unit, so that it takes its place in the order of the batch. Once statements have been prepared
 * from the tree, parametersOf tells where each bound value comes from.
 */
#include "CompiledBatch.h"

#include <cstdlib>

#include <sqlite3.h>

#include "../SqlScript.h"
#include "Literal.h"
#include "Rewriter.h"
#include "TsqlForms.h"
#include "Variables.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;
using K = TsqlKeyword;
using T = TsqlTokenizer;

// Leaves `begin` unset; the callers fill it in.
Unit errorUnit(StatementFailure failure) {
    Unit u;
    u.kind = Unit::Kind::Error;
    u.error = std::move(failure);
    return u;
}

// Statements in which SQLite takes bound values: the session's values go in as parameters, so
// that one prepared statement serves every run. Elsewhere (tables, views, triggers) they are
// written into the text at each run.
bool takesParameters(const Source& s, size_t i) {
    switch (s.toks[i].keyword) {
        case K::Select:
        case K::Insert:
        case K::Update:
        case K::Delete:
        case K::Replace:
        case K::With:
        case K::Values:
            return true;
        default:
            return false;
    }
}

// @@version does not count, as it has no statement parameter. An unknown @@name throws from
// systemValueAt, and compileUnit turns that into an error unit.
bool usesSessionValue(const Source& s, size_t i, size_t e) {
    for (size_t k = i; k < e; ++k)
        if (s.toks[k].kind == Kind::SystemValue && systemValueAt(s, k) != SystemValue::Version)
            return true;
    return false;
}

// Copies the text from the first token to the last, with the spacing and comments between them.
// The range must not be empty, because token e - 1 is read.
std::string textOf(const Source& s, size_t i, size_t e) {
    return std::string(s.text, s.toks[i].begin, s.toks[e - 1].end - s.toks[i].begin);
}

// Declared ahead because blocks and single units compile each other.
void compileUnits(const Source& s, size_t i, size_t e, std::vector<Unit>& out);

// [i, e) must be exactly one unit as measured by unitEnd. The tests run from the special forms to
// plain SQL, so whatever no earlier branch claims goes to SQLite.
Unit compileUnit(const Source& s, size_t i, size_t e) {
    Unit u;
    try {
        if (kw(s, i, e, K::If)) {
            const size_t c = conditionEnd(s, i + 1, e);
            u.kind = Unit::Kind::If;
            // SQLite has no if statement, so the condition is made the single column of a select:
            // `if @a > 1` becomes a select of `@a > 1`.
            u.sql.sql = "select " + rewrite(s, i + 1, c, nullptr);
            const size_t t = unitEnd(s, c, e);
            size_t k = t;
            while (punct(s, k, e, ';')) ++k;
            // The first child is the branch for a true condition, and a second child exists only
            // when there is an else. Each branch has its own try, so a failure in one becomes an
            // error unit there and leaves the condition and the other branch intact.
            u.units.push_back(compileUnit(s, c, t));
            if (kw(s, k, e, K::Else)) u.units.push_back(compileUnit(s, k + 1, e));
        } else if (blockStart(s, i, e)) {
            u.kind = Unit::Kind::Block;
            // Leaves out the `begin` at i and the `end` at e - 1.
            compileUnits(s, i + 1, e - 1, u.units);
        } else if (createProcedure(s, i, e)) {
            u.kind = Unit::Kind::CreateProcedure;
            u.name = parseProcedure(s, i, e).name;
            // The definition is kept as text; its body is compiled separately by compileProcedure.
            u.source = textOf(s, i, e);
        } else if (sessionOption(s, i, e)) {
            u.kind = Unit::Kind::Ignored;  // SQL Server session settings mean nothing here
        } else if (kw(s, i, e, K::Print)) {
            u.kind = Unit::Kind::Print;
            const TsqlToken& t = s.toks[i + 1];
            // A string is printed without its quotes and a number as it was written. For a
            // variable the name is kept too, in lower case and without "@".
            if (t.kind == Kind::String) {
                u.text = QString::fromStdString(T::stringValue(s.text, t));
            } else {
                u.text = QString::fromUtf8(s.text.data() + t.begin,
                                           static_cast<qsizetype>(t.end - t.begin));
                if (t.kind == Kind::Parameter)
                    u.name = lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1));
            }
        } else if (dropProcedure(s, i, e)) {
            u.kind = Unit::Kind::DropProcedure;
            size_t k = i + 2;
            u.ifExists = kw(s, k, e, K::If) && kw(s, k + 1, e, K::Exists);
            if (u.ifExists) k += 2;
            u.name = objectName(s, k, e);
            // Exactly one name may follow, so anything left over is reported at the token where
            // reading stopped.
            if (u.name.empty() || k != e) syntaxError(s, k);
        } else if (kw(s, i, e, K::Exec) || kw(s, i, e, K::Execute)) {
            ExecCall call = parseExec(s, i, e);
            if (call.end != e && !punct(s, call.end, e, ';')) syntaxError(s, call.end);
            u.kind = Unit::Kind::Exec;
            u.name = std::move(call.name);
            u.args = std::move(call.args);
        } else if (isDeclare(s, i, e)) {
            u = compileDeclare(s, i, e);
        } else if (isSetVariable(s, i, e)) {
            u = compileSetVariable(s, i, e);
        } else if (isSelectAssign(s, i, e)) {
            u = compileSelectAssign(s, i, e);
        } else if (!takesParameters(s, i) && usesSessionValue(s, i, e)) {
            u.kind = Unit::Kind::SqlEachRun;
            u.source = textOf(s, i, e);
        } else {
            u.kind = Unit::Kind::Sql;
            u.sql.sql = rewrite(s, i, e, nullptr);
        }
    } catch (StatementFailure& failure) {
        // Replaces the whole unit, so nothing half filled by the failed branch remains.
        u = errorUnit(std::move(failure));
    }
    // Set after the try, so that error units and the units returned whole by the variable
    // functions get it too. It is an offset into the text with the markers numbered.
    u.begin = s.toks[i].begin;
    return u;
}

// The units of [i, e). A fault in the batch's structure ends the list with an error unit, so
// that the units before it still run, as they would on a server reading the batch unit by unit.
void compileUnits(const Source& s, size_t i, size_t e, std::vector<Unit>& out) {
    while (i < e) {
        // Semicolons must be skipped here: for one at i, unitEnd would return i itself and the
        // loop would not advance.
        if (punct(s, i, e, ';')) {
            ++i;
            continue;
        }
        size_t next = e;
        try {
            next = unitEnd(s, i, e);
        } catch (StatementFailure& failure) {
            // Without an end for this unit there is no place to resume, so the rest of the range
            // is dropped.
            out.push_back(errorUnit(std::move(failure)));
            out.back().begin = s.toks[i].begin;
            return;
        }
        out.push_back(compileUnit(s, i, next));
        i = next;
    }
}

// An estimate built from capacities, because reserved space is held as well. It grows once
// statements are prepared and kept, since SQLite's own figure for each is added; the final 0 reads
// that figure without resetting it.
size_t memoryOf(const std::vector<Unit>& units) {
    size_t bytes = units.capacity() * sizeof(Unit);
    for (const Unit& u : units) {
        bytes += u.sql.sql.capacity() + u.source.capacity() + u.name.capacity() +
                 u.args.capacity() * sizeof(ExecArgument) + memoryOf(u.units);
        for (const KeptStatement& k : u.sql.kept) {
            if (k.st)
                bytes += sizeof(KeptStatement) + static_cast<size_t>(sqlite3_stmt_status(
                                                     k.st.get(), SQLITE_STMTSTATUS_MEMUSED, 0));
            bytes += k.texts.capacity() * sizeof(KeptStatement::Text);
            for (const KeptStatement::Text& t : k.texts)
                bytes += t.bytes.capacity() + static_cast<size_t>(t.value.capacity()) * 2;
        }
    }
    return bytes;
}

}  // namespace

std::string markerParameter(size_t number) {
    return "@kivsys_marker" + std::to_string(number);
}

// The reverse of markerParameter: "@kivsys_marker12" gives 12. A null name, which SQLite reports
// for a nameless parameter, gives nothing.
std::optional<size_t> markerOfParameter(const char* name) {
    constexpr std::string_view prefix = "@kivsys_marker";
    if (!name || std::string_view(name).substr(0, prefix.size()) != prefix) return std::nullopt;
    return static_cast<size_t>(std::atoll(name + prefix.size()));
}

std::vector<BoundParameter> parametersOf(sqlite3_stmt* st) {
    std::vector<BoundParameter> out;
    const int count = sqlite3_bind_parameter_count(st);
    out.reserve(static_cast<size_t>(count));
    // SQLite numbers parameters from 1. One that fits none of the cases below keeps the default
    // `from`.
    for (int p = 1; p <= count; ++p) {
        BoundParameter param;
        param.index = p;
        const char* name = sqlite3_bind_parameter_name(st, p);
        param.name = name ? name : "?";
        // Tested before the "@" case, because marker names begin with "@" too and would otherwise
        // be taken for variables.
        if (const std::optional<size_t> n = markerOfParameter(name)) {
            param.from = BoundParameter::From::Marker;
            param.marker = *n;
        } else if (name && name[0] == '@') {
            param.from = BoundParameter::From::Variable;
            param.variable = lowerAscii(name + 1);
        } else if (const std::optional<SystemValue> v =
                       name && name[0] == ':' ? systemValueOfParameter(name) : std::nullopt) {
            param.from = BoundParameter::From::System;
            param.system = *v;
        }
        out.push_back(std::move(param));
    }
    return out;
}

// `a = ? and b = ?` becomes `a = @kivsys_marker1 and b = @kivsys_marker2`. Each marker thus keeps
// its number when the batch is cut into separate statements. Working on tokens leaves a "?" inside
// a string alone.
std::string numberMarkers(std::string text) {
    if (text.find('?') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 8);
    size_t pos = 0;
    int number = 0;
    for (const TsqlToken& t : TsqlTokenizer::tokenize(text)) {
        if (!TsqlTokenizer::isPunct(text, t, '?')) continue;
        out.append(text, pos, t.begin - pos);
        out += markerParameter(++number);
        pos = t.end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

CompiledBatch compileBatch(std::string text) {
    const DeclaredTypes declared;
    // Numbering comes first, so that token offsets refer to the numbered text.
    const Source src(numberMarkers(std::move(text)));
    CompiledBatch batch;
    for (const SqlScript::Range& r : SqlScript::ranges(src.text, src.toks)) {
        // A range that runs once adds its units directly to the batch. Any other count wraps them
        // in a block: two statements with a count of 3 become one unit with `repeat` 3 and two
        // children. A structural fault ends only the list of its own range.
        if (r.repeat == 1) {
            compileUnits(src, r.firstToken, r.endToken, batch.units);
            continue;
        }
        Unit repeated;
        repeated.kind = Unit::Kind::Block;
        repeated.repeat = r.repeat;
        compileUnits(src, r.firstToken, r.endToken, repeated.units);
        batch.units.push_back(std::move(repeated));
    }
    return batch;
}

CompiledBatch compileProcedure(std::string definition) {
    const DeclaredTypes declared;
    const Source body(numberMarkers(std::move(definition)));
    CompiledBatch batch;
    try {
        batch.shape = parseProcedure(body, 0, body.toks.size());
    } catch (StatementFailure& failure) {
        // With an unreadable header there is no body position to start from, so the batch carries
        // the error and no units.
        batch.shapeError = std::move(failure);
        return batch;
    }
    compileUnits(body, batch.shape.bodyBegin, body.toks.size(), batch.units);
    return batch;
}

// The parameter names and defaults in `shape` are not counted.
size_t memoryOf(const CompiledBatch& batch) {
    return sizeof(CompiledBatch) + memoryOf(batch.units);
}

}  // namespace plat::db::embedded
