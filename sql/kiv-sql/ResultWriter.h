#pragma once
// Prints kiv-sql's results: row sets with their header lines and the counts of changed rows, in
// the chosen format, such that no value can break a line or a column apart.
#include <QString>
#include <QTextStream>

#include "SqlToolOptions.h"
#include "platform/db/RowSet.h"

class ResultWriter {
  public:
    ResultWriter(QTextStream& out, const SqlToolOptions& options);
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // Prints an open row set from its current row to its end, headed as the options say.
    void writeRows(plat::db::RowSet& rows);
    // Prints "(N rows affected)" ("(1 row affected)") unless the options keep counts quiet.
    void writeRowsAffected(long long count);

    // One value as a field of the format (for NULL pass a null QString with isNull).
    QString field(const QString& text, bool isNull) const;

  private:
    void writeLine(const QStringList& fields);

    QTextStream& out_;
    const SqlToolOptions& options_;
    QString separator_;
    QString lineEnd_;
};
