/*
 * Finds a batch's named values and binds them to statement parameters by type. Names are compared
 * exactly, so they must have gone through lowerAscii before lookup.
 */
#include "Literal.h"

namespace plat::db::embedded {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const Literal* lookup(const Scope& scope, const std::string& name) {
    // With duplicate names the first entry wins.
    for (const auto& [n, v] : scope)
        if (n == name) return &v;
    return nullptr;
}

void bindLiteral(sqlite3_stmt* st, int index, const Literal& v) {
    switch (v.type) {
        case Literal::Type::Null:
            sqlite3_bind_null(st, index);
            break;
        case Literal::Type::Int:
            sqlite3_bind_int64(st, index, v.i);
            break;
        case Literal::Type::Real:
            sqlite3_bind_double(st, index, v.d);
            break;
        case Literal::Type::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text at once, so the literal may go before
            // the statement runs.
            sqlite3_bind_text(st, index, v.s.data(), static_cast<int>(v.s.size()),
                              SQLITE_TRANSIENT);
            break;
    }
}

}  // namespace plat::db::embedded
