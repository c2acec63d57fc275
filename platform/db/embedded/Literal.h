#pragma once
// Values a batch hands to its statements: procedure arguments and parameter defaults. They are
// bound to the statements, never pasted into their text.
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace plat::db::embedded {

struct Literal {
    enum class Type { Null, Int, Real, Text } type = Type::Null;
    long long i = 0;
    double d = 0;
    std::string s;

    static Literal text(std::string s) { return {Type::Text, 0, 0, std::move(s)}; }
    static Literal integer(long long i) { return {Type::Int, i, 0, {}}; }
};

// Named values in effect while a batch or procedure body runs: lower-case names without '@'.
using Scope = std::vector<std::pair<std::string, Literal>>;

std::string lowerAscii(std::string s);

// The value named `name` in `scope`, or null.
const Literal* lookup(const Scope& scope, const std::string& name);

void bindLiteral(sqlite3_stmt* st, int index, const Literal& v);

}  // namespace plat::db::embedded
