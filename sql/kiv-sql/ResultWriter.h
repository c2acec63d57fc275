#pragma once
// Prints kiv-sql's results as they arrive: row sets with their header lines, the count of rows
// each statement returned or changed, and the server's informational messages, in the chosen
// format, such that no value can break a line or a column apart.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "SqlToolOptions.h"
#include "platform/db/ResultSink.h"
#include "platform/db/RowSet.h"

class ResultWriter : public plat::db::ResultSink {
  public:
    ResultWriter(QTextStream& out, const SqlToolOptions& options);
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // A result begins: in the text format a blank line parts it from the result before, and its
    // header line follows, unless the options leave headers out (-h -1).
    void columns(const QStringList& names) override;
    // One row (the header again every -h N rows).
    void row(const std::vector<plat::Value>& values) override;
    // "(N rows affected)" after the result in the text format, as for a change.
    void endRows(long long count) override;
    // "(N rows affected)" ("(1 row affected)") unless the options keep counts quiet.
    void rowsAffected(long long count) override;
    // The message on a line of its own.
    void information(const QString& text) override;

    // Prints an open row set from its current row to its end, as a streamed result.
    void writeRows(plat::db::RowSet& rows);
    // Writes what is buffered through to the output.
    void flush() { out_.flush(); }

    // One value as a field of the format (for NULL pass a null QString with isNull).
    QString field(const QString& text, bool isNull) const;

  private:
    void writeLine(const QStringList& fields);

    QTextStream& out_;
    const SqlToolOptions& options_;
    QString separator_;
    QString lineEnd_;
    QStringList header_;
    long long printed_ = 0;   // rows of the current result
    bool anyResult_ = false;  // a result was printed before
};
