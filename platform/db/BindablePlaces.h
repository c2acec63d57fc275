#pragma once
// Where a value written into T-SQL text as a string literal may instead be bound as a parameter
// of the statement ("?") with the same meaning: the text the database sees is then the same for
// every value, so it is compiled once and kept (and a server keeps one plan for it).
//
// A place is bound only where a parameter is read exactly as the literal would be: as a value in
// an expression. It is filled as text where the server reads a literal otherwise or takes no
// parameter at all:
//   - glued to a name character (letters, digits, "_", "@", "#", "$", "."), as in `@userid`;
//   - in `top`, whose count a parameter gives only in parentheses;
//   - in `order by` and `group by`, where a literal is a constant and a parameter an error of
//     another kind;
//   - where a name may stand: after `as`, after an expression (an alias without `as`), and as
//     `'name' = expression` in a select list;
//   - in `print`, `declare`, and everything after `create` or `alter` (definitions take no
//     parameters);
//   - in `exec`/`execute`, except a whole argument of a procedure call (`exec p ?, @b = ?`,
//     where the procedure's parameter takes the value as it takes a literal): not one followed
//     by `output`, nor in `exec (...)` or `execute as`;
//   - in `openquery`, `openrowset` and `opendatasource`, which take literals only;
//   - anywhere in a text that holds a "?" of its own (its markers would be counted wrongly).
// Places inside a string, a comment or a quoted name are the literal filling's; callers pass
// only places that stand in code.
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

#include "../PlatformExport.h"

namespace plat::db {

class PLATFORM_EXPORT BindablePlaces {
  public:
    // Why a place is bound or filled as text.
    enum class Reason : unsigned char {
        Bound,
        Glued,
        Top,
        Ordering,
        Name,
        Call,         // exec (but its whole arguments), print, declare
        Definition,   // create, alter
        LiteralOnly,  // openquery and the like
        OwnMarker,
    };
    struct Span {
        qsizetype at;
        qsizetype length;
    };

    // The reason for each place of `text` (in order, not overlapping, each standing in code).
    static std::vector<Reason> decide(QStringView text, std::span<const Span> places);
    // How the test bench names a reason ("bound as a parameter", "filled as text: in top").
    static QString describe(Reason reason);
};

}  // namespace plat::db
