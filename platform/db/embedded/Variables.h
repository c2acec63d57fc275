#pragma once
// T-SQL's local variables: `declare @v type [= expr], ...`, `set @v = expr` (and `+=` and the
// other compound forms) and `select @v = expr, ... from ...`, compiled into Assign units whose
// statement computes the values. A declared variable takes its type's effects on assignment (an
// int truncates, a varchar(n) cuts at n characters) and is bound like a procedure's parameter
// in every later statement of the batch.
#include <string>

#include "CompiledBatch.h"
#include "TsqlTypes.h"

namespace plat::db::embedded {

bool isDeclare(const Source& s, size_t i, size_t e);
bool isSetVariable(const Source& s, size_t i, size_t e);
bool isSelectAssign(const Source& s, size_t i, size_t e);

// A block of one Assign unit for each variable of the declare at i.
Unit compileDeclare(const Source& s, size_t i, size_t e);
Unit compileSetVariable(const Source& s, size_t i, size_t e);
Unit compileSelectAssign(const Source& s, size_t i, size_t e);

// The value a variable of `type` (as declared; empty: a parameter, taken as it is) holds after
// being assigned `v`.
Literal assignedValue(const TsqlValue& v, const std::string& type);

}  // namespace plat::db::embedded
