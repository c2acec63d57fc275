#pragma once
// ODBC handles owned as std::unique_ptr, freed with SQLFreeHandle of their type. Internal to
// the ODBC engine.
#include <sql.h>

#include <memory>
#include <type_traits>

namespace plat::db {

template <SQLSMALLINT Type>
struct OdbcHandleFree {
    void operator()(SQLHANDLE h) const { SQLFreeHandle(Type, h); }
};

template <SQLSMALLINT Type>
using OdbcHandle = std::unique_ptr<std::remove_pointer_t<SQLHANDLE>, OdbcHandleFree<Type>>;

using EnvironmentHandle = OdbcHandle<SQL_HANDLE_ENV>;
// A connection is disconnected before it is freed: the owner disconnects it first.
using ConnectionHandle = OdbcHandle<SQL_HANDLE_DBC>;
using StatementHandle = OdbcHandle<SQL_HANDLE_STMT>;

// Allocates a handle of `Type` under `parent` (SQLAllocHandle) into `out`, which holds nothing
// when that fails; whether it succeeded.
template <SQLSMALLINT Type>
bool allocate(SQLHANDLE parent, OdbcHandle<Type>& out) {
    SQLHANDLE raw = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(Type, parent, &raw);
    const bool made = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    out.reset(made ? raw : nullptr);
    return made;
}

}  // namespace plat::db
