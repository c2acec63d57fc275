#pragma once
// The numbers the provider gives failures, and the failure a statement raises inside the engine.
#include <QString>

namespace plat::db::embedded {

constexpr long kStatementError = -2147217900;  // 0x80040E14: a failed statement
constexpr long kConnectError = -2147467259;    // 0x80004005: a failed connection
// The native number of the failure that names a T-SQL construct the engine does not support.
constexpr long kNotSupported = 40000;

// A statement failed with the engine's or SQLite's number and text. execute() turns it into the
// driver message and the RuntimeError the client sees.
struct StatementFailure {
    long native;
    QString text;
};

// The database file was deleted or replaced before a write: the engine closes the connection
// once the batch has unwound.
struct FileGone {};

}  // namespace plat::db::embedded
