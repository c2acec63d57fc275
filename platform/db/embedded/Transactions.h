#pragma once
// A session's transactions as a server has them: a BEGIN inside a transaction and the COMMIT
// that ends it only count, and ROLLBACK ends the outermost one; and whether a statement
// committed something into the file. Called for every statement: the common cases are told
// here without a call.
#include <sqlite3.h>

#include <cctype>
#include <string_view>

#include "Session.h"

namespace plat::db::embedded {

// The text of `st` without the blanks and semicolons after it.
std::string_view trimmedSql(sqlite3_stmt* st);

// Whether `sql` (trimmed) is an inner BEGIN or COMMIT of the session's open transaction, which
// is then counted and done; any other BEGIN, COMMIT or ROLLBACK ends the nesting.
bool countedTransactionStatement(Session& session, std::string_view sql);

// Whether `st` was a BEGIN or COMMIT inside a transaction that only counts (and so is done).
inline bool nestedTransaction(Session& session, sqlite3_stmt* st) {
    // Most statements are told by their first letter, without measuring their text.
    const char* text = sqlite3_sql(st);
    if (!text || (text[0] != 'b' && text[0] != 'c' && text[0] != 'r')) return false;
    return countedTransactionStatement(session, trimmedSql(st));
}

// Whether the statement that ran since the log's count was `commitsBefore` committed something
// into the file (`wrote`: it wrote, or it ended a transaction).
inline bool committed(const Session& session, unsigned long long commitsBefore, bool wrote) {
    if (session.commits.count() != commitsBefore) return true;
    // Out of WAL mode a commit leaves no count: every write that ended a transaction counts.
    return !session.commits.logged() && wrote && sqlite3_get_autocommit(session.db.get());
}

// Whether `st` is a pragma (which may have changed the journal mode, and so how commits show).
inline bool isPragma(sqlite3_stmt* st) {
    const char* text = sqlite3_sql(st);
    if (!text) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    for (const char c : std::string_view("pragma"))
        if (std::tolower(static_cast<unsigned char>(*text++)) != c) return false;
    return true;
}

}  // namespace plat::db::embedded
