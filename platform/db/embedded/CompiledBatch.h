#pragma once
// A batch (or a procedure's body) as the engine runs it: split into units once, each plain
// statement rewritten to SQLite's dialect once, with the statements SQLite prepared from it kept
// beside it. What depends on the session (@@spid, @@identity, @@rowcount, the procedures'
// definitions, the schema) is looked up when the batch runs, so a compiled batch serves every
// later run of the same text.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BatchSyntax.h"
#include "EngineErrors.h"
#include "SqliteHandles.h"

namespace plat::db::embedded {

// Where a statement parameter's value comes from, found once from the parameter's name.
struct BoundParameter {
    enum class From { Marker, Variable, System, Undeclared };
    int index = 0;  // SQLite's, from 1
    From from = From::Undeclared;
    size_t marker = 0;                       // Marker: its number, from 1
    std::string variable;                    // Variable: lower case without '@'
    SystemValue system = SystemValue::Spid;  // System
    std::string name;                        // as SQLite names it (for the error)
};

// The parameters of `st`, in SQLite's order.
std::vector<BoundParameter> parametersOf(sqlite3_stmt* st);

// A statement SQLite prepared from part of a text, kept for the next run.
struct KeptStatement {
    KeptStatement(StatementHandle statement, size_t prepared)
        : st(std::move(statement)), length(prepared) {}

    StatementHandle st;  // null when that part holds no statement (a trailing comment)
    size_t length = 0;   // of the part of the text it was prepared from
    // The result's column names as the row set shows them, and how often SQLite had prepared
    // the statement again when it gave them (-1: not yet): only that changes them.
    QStringList names;
    int namesPrepared = -1;
    // The text values of its last result by cell (row after row), each with the bytes it was
    // made from: a value that comes again is shared, not converted and allocated again.
    struct Text {
        std::string bytes;
        QString value;
    };
    std::vector<Text> texts;
    size_t cells = 0;  // in its last result: the next one's first guess
    // Its parameters, found at its first run (SQLite preparing it again keeps its text).
    std::vector<BoundParameter> parameters;
    bool parametersFound = false;
};

// SQLite text of one or more statements, prepared on its first run.
struct StatementText {
    std::string sql;
    std::vector<KeptStatement> kept;  // in the order of the text; empty until run while kept
};

struct Unit {
    enum class Kind {
        Sql,              // `sql` holds the rewritten statement(s)
        SqlEachRun,       // `source` is rewritten at each run (a statement SQLite cannot bind in)
        If,               // `sql`: the condition as a select; units: then [, else]
        Block,            // units, run `repeat` times
        CreateProcedure,  // name, source (the definition)
        DropProcedure,    // name, ifExists
        Exec,             // name, args
        Print,            // text, or the parameter `name` (text is then how it was written)
        Ignored,          // a session option
        Assign,           // `sql`'s columns go to `variables`, declared first when `declares`
        Error,            // a fault found in this unit: raised when the batch gets here
    };
    Kind kind = Kind::Ignored;
    size_t begin = 0;  // where the unit begins in the compiled text (bytes, markers numbered)
    StatementText sql;
    std::string source;
    std::vector<Unit> units;
    std::string name;
    bool ifExists = false;
    int repeat = 1;
    std::vector<ExecArgument> args;
    QString text;
    StatementFailure error{0, {}};
    // Assign: the variables (lower case without '@') and, when declared, their types.
    std::vector<std::pair<std::string, std::string>> variables;
    bool declares = false;
};

struct CompiledBatch {
    std::vector<Unit> units;
    // For a procedure body: its parameters, or the fault in its header raised at each call.
    ProcedureShape shape;
    std::optional<StatementFailure> shapeError;
    // Held by the statement cache: statements prepared for it are made to last.
    bool kept = false;
    size_t memory = 0;  // bytes counted against the cache's bound, updated after runs
    // Set when a run prepared a statement for it (its memory must be counted again).
    bool grew = false;
};

// The text with each "?" marker in code replaced by a parameter named with its number in the
// order of the text (markerParameter), so that every statement of a batch, however the batch
// is split, binds the value meant for it. Named, not "?NNN": a number would share SQLite's
// parameter slots with the named parameters of the system values; and named as a T-SQL
// variable is, so that the T-SQL forms read it as an operand.
std::string numberMarkers(std::string text);
std::string markerParameter(size_t number);
// The number of a marker's parameter, by the parameter's name; none for another parameter.
std::optional<size_t> markerOfParameter(const char* name);
// Splits a text into units; its separator lines ("go", "go N") divide it as they divide a
// script, and a part closed by "go N" runs N times. Its markers are numbered first.
CompiledBatch compileBatch(std::string text);
// Splits a stored procedure's definition `create procedure name ... as body` into its
// parameters and the units of its body.
CompiledBatch compileProcedure(std::string definition);

// The bytes a compiled batch holds: texts and prepared statements.
size_t memoryOf(const CompiledBatch& batch);

}  // namespace plat::db::embedded
