#pragma once
// The shape of a T-SQL batch: where its units (if, blocks, exec, create procedure, print,
// session options, plain SQLite statements) begin and end, and the parts of the units the
// engine interprets itself. Nothing here runs a statement.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "../TsqlTokenizer.h"
#include "Literal.h"

namespace plat::db::embedded {

// A batch's text and its tokens.
struct Source {
    std::string text;
    std::vector<TsqlToken> toks;

    explicit Source(std::string t);
    // The text of token `k`, or "end of batch" past the last one.
    QString tokenText(size_t k) const;
};

// Raises a StatementFailure with the number and text.
[[noreturn]] void fail(long native, const QString& text);
// Raises "Incorrect syntax near '...'" at token `k`.
[[noreturn]] void syntaxError(const Source& s, size_t k);

// Whether token k (< e) is the word / the punctuation character.
bool kw(const Source& s, size_t k, size_t e, TsqlKeyword word);
bool punct(const Source& s, size_t k, size_t e, char c);

// Reads a possibly qualified name (`dbo.name`, `[dbo].[name]`) from position `k` and leaves `k`
// after it; returns its last part, or empty text when there is no name.
std::string objectName(const Source& s, size_t& k, size_t e);

bool blockStart(const Source& s, size_t k, size_t e);            // begin ... end
bool transactionStatement(const Source& s, size_t k, size_t e);  // begin/commit/rollback tran
bool createProcedure(const Source& s, size_t k, size_t e);
bool dropProcedure(const Source& s, size_t k, size_t e);
// `set nocount on`, `set ansi_nulls off` and the like.
bool sessionOption(const Source& s, size_t k, size_t e);

// The end of the unit that starts at i (exclusive), within [i, e).
size_t unitEnd(const Source& s, size_t i, size_t e);
// The end of the condition of an `if` whose condition starts at i.
size_t conditionEnd(const Source& s, size_t i, size_t e);

// The system variables (@@name) the engine knows.
enum class SystemValue { Spid, Identity, Rowcount, Version };

// The values of the session's system variables as they are now.
struct SessionValues {
    long long spid = 0;
    long long identity = 0;  // 0: none yet
    long long rowcount = 0;

    long long get(SystemValue v) const {
        return v == SystemValue::Spid ? spid : v == SystemValue::Identity ? identity : rowcount;
    }
};

// The system variable at token k; a name the engine does not know is a syntax error.
SystemValue systemValueAt(const Source& s, size_t k);

// The name of the statement parameter that stands for `v` (not @@version) in a statement kept
// for reuse: ":kivsys_spid" and the like. T-SQL has no parameters of this form.
const char* systemParameter(SystemValue v);
// The system variable a statement parameter stands for, or nothing.
std::optional<SystemValue> systemValueOfParameter(const char* name);

// An argument of `exec`, as written.
struct ExecArgument {
    enum class From { Literal, Parameter, SystemValue };
    std::string name;  // lower case without '@'; empty for a positional argument
    From from = From::Literal;
    Literal value;                           // for a literal
    std::string parameter;                   // for a parameter: lower case without '@'
    SystemValue system = SystemValue::Spid;  // for a system value
};
struct ExecCall {
    std::string name;
    std::vector<ExecArgument> args;
    size_t end = 0;  // the index after the last argument
};
// Parses `exec name args` starting at i.
ExecCall parseExec(const Source& s, size_t i, size_t e);

// `create [or alter] procedure [dbo.]name [(] @p type [= default], ... [)] as body`.
struct ProcedureShape {
    std::string name;
    std::vector<std::pair<std::string, std::optional<Literal>>> params;
    size_t bodyBegin = 0;
};
ProcedureShape parseProcedure(const Source& s, size_t i, size_t e);

}  // namespace plat::db::embedded
