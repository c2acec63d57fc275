/*
 * Keeps declared types in frames and values in the scope, joins the two by variable name, and
 * fails with SQL Server's errors 134 and 137. Both declare and targets work on the last frame, so
 * startBatch or a ProcedureFrame must have opened one before they run.
 */
#include "VariableScope.h"

#include "BatchSyntax.h"

namespace plat::db::embedded {

void DeclaredVariables::declare(const std::vector<NamedVariable>& variables, Scope& scope) {
    std::vector<NamedVariable>& declared = frames_.back();
    for (const auto& [name, type] : variables) {
        for (const auto& d : declared)
            if (d.first == name)
                fail(134, QStringLiteral("The variable name '@%1' has already been declared. "
                                         "Variable names must be unique within a query batch "
                                         "or stored procedure.")
                              .arg(QString::fromStdString(name)));
        // Recorded before the next name is checked, so a name given twice in one list fails as
        // well.
        declared.emplace_back(name, type);
        scope.emplace_back(name, Literal{});
    }
}

std::vector<DeclaredVariables::Target> DeclaredVariables::targets(
    const std::vector<NamedVariable>& variables, Scope& scope) const {
    // Static, because the returned targets point to it after this call ends.
    static const std::string kUntyped;
    const std::vector<NamedVariable>& declared = frames_.back();
    std::vector<Target> out;
    out.reserve(variables.size());
    for (const auto& v : variables) {
        Literal* place = nullptr;
        // The search runs to the end, so the last entry of that name in the scope is the one
        // assigned.
        for (auto& [n, value] : scope)
            if (n == v.first) place = &value;
        if (!place)
            fail(137, QStringLiteral("Must declare the scalar variable \"@%1\".")
                          .arg(QString::fromStdString(v.first)));
        const std::string* type = &kUntyped;
        for (const auto& d : declared)
            if (d.first == v.first) type = &d.second;
        out.push_back({place, type});
    }
    return out;
}

const Literal& requireVariable(const Scope& scope, const std::string& name, const QString& shown) {
    const Literal* found = lookup(scope, name);
    if (!found) fail(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(shown));
    return *found;
}

}  // namespace plat::db::embedded
