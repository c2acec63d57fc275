#pragma once
// The variables a running batch declared and those of each procedure body it calls: their
// names, declared types and places in the scope, and the failures for a variable declared twice
// or never declared.
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "Literal.h"

namespace plat::db::embedded {

// A variable as an Assign unit names it: lower case without '@', and its declared type.
using NamedVariable = std::pair<std::string, std::string>;

class DeclaredVariables {
  public:
    DeclaredVariables() = default;
    DeclaredVariables(const DeclaredVariables&) = delete;
    DeclaredVariables& operator=(const DeclaredVariables&) = delete;

    // Where an assigned value goes: the variable's place in the scope and its declared type
    // (empty for a procedure's parameter).
    struct Target {
        Literal* place;
        const std::string* type;
    };

    // Starts the batch's frame, forgetting every frame before.
    void startBatch() { frames_.assign(1, {}); }

    // A procedure body's frame for as long as the guard lives.
    class ProcedureFrame {
      public:
        explicit ProcedureFrame(DeclaredVariables& vars) : vars_(vars) {
            vars_.frames_.emplace_back();
        }
        ProcedureFrame(const ProcedureFrame&) = delete;
        ProcedureFrame& operator=(const ProcedureFrame&) = delete;
        ~ProcedureFrame() { vars_.frames_.pop_back(); }

      private:
        DeclaredVariables& vars_;
    };

    // Declares each of `variables` in the innermost frame and adds it to `scope` as null; a
    // name already declared in that frame fails with 134.
    void declare(const std::vector<NamedVariable>& variables, Scope& scope);
    // Where each of `variables` takes its value, in order; one not in `scope` fails with 137.
    // The places stay valid until `scope` grows.
    std::vector<Target> targets(const std::vector<NamedVariable>& variables, Scope& scope) const;

  private:
    std::vector<std::vector<NamedVariable>> frames_;
};

// The value of the variable `name` in `scope`; fails with 137 naming it as `shown` when there is
// none.
const Literal& requireVariable(const Scope& scope, const std::string& name, const QString& shown);

}  // namespace plat::db::embedded
