#pragma once
// Where a streamed batch's outcome goes as it arrives, row by row, so that a program can print a
// result of any size without holding it (Connection::executeStreamed).
#include <QString>
#include <QStringList>
#include <vector>

#include "../PlatformExport.h"
#include "../Value.h"

namespace plat::db {

class ResultSink {
  public:
    virtual ~ResultSink() = default;

    // A result with columns begins.
    virtual void columns(const QStringList& names) = 0;
    // One row of that result. A binary value (a BLOB, varbinary) comes as its text in SQL
    // Server's form: "0x" and two upper-case hex digits a byte.
    virtual void row(const std::vector<Value>& values) = 0;
    // The result ended after `count` rows.
    virtual void endRows(long long count) = 0;
    // An insert, update or delete changed `count` rows.
    virtual void rowsAffected(long long count) = 0;
    // An informational message of the server (PRINT, a warning), in its place among the rows
    // and counts; its text never holds the password.
    virtual void information(const QString& text) = 0;
};

// A binary value's text as ResultSink gives it.
inline QString binaryText(const char* bytes, qsizetype size) {
    return QStringLiteral("0x") + QString::fromLatin1(QByteArray(bytes, size).toHex().toUpper());
}

class RowSet;

// Hands every row of `rows`, from its current position to its end, to `sink`: its columns, each
// row, and the end with the count of rows handed.
PLATFORM_EXPORT void streamRows(RowSet& rows, ResultSink& sink);

}  // namespace plat::db
