#pragma once
// The stored procedures a database file keeps (the engine's kivsys_procedures table): storing,
// dropping and finding one, and a call's arguments matched to its parameters. Running a body
// is the batch runner's.
#include <memory>
#include <string>

#include "BatchSyntax.h"
#include "CompiledBatch.h"
#include "Session.h"
#include "VariableScope.h"

namespace plat::db::embedded {

class StoredProcedures {
  public:
    explicit StoredProcedures(Session& session) : session_(session) {}
    StoredProcedures(const StoredProcedures&) = delete;
    StoredProcedures& operator=(const StoredProcedures&) = delete;

    // Stores (or replaces) procedure `name` with its whole `create procedure` text; raises
    // FileGone when the commit went into a replaced file. @@identity stays as it was.
    void store(const std::string& name, const std::string& definition);
    // Drops procedure `name`; fails (3701) when there is none, unless `ifExists`.
    void drop(const std::string& name, bool ifExists);
    // The compiled body of procedure `name`; fails (2812) when there is none, and with the
    // definition's own failure when its shape cannot be read.
    std::shared_ptr<CompiledBatch> find(const std::string& name);
    // The variables a call with `args` (positional ones unnamed) starts the body with: every
    // parameter, from its argument or its default. Fails on too many arguments (8144), a name
    // that is no parameter (8145) or a parameter without argument or default (201).
    static Scope arguments(const ProcedureShape& shape, const Scope& args);

  private:
    // The engine's statement `which`, prepared on its first use and kept by the session.
    sqlite3_stmt* internal(Session::Internal which);

    Session& session_;
};

}  // namespace plat::db::embedded
