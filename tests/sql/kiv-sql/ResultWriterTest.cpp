// kiv-sql's output formats: values that hold separators, quotes, tabs and line breaks cannot
// break a line or a column apart; headers and row counts follow the options.
#include <gtest/gtest.h>

#include "ResultWriter.h"

using plat::Value;
using plat::db::RowSet;

namespace {

// The three rows cover one hazard each: a tab and line breaks, with a carriage return at the very
// end; a backslash beside a NULL; quotes, a comma and trailing spaces beside an empty string. NULL
// and the empty string are both there because the formats must keep them apart.
RowSet rows() {
    return RowSet({QStringLiteral("name"), QStringLiteral("note")},
                  {{Value(QStringLiteral("a\tb")), Value(QStringLiteral("line 1\nline 2\r"))},
                   {Value(QStringLiteral("C:\\dir")), Value()},
                   {Value(QStringLiteral("say \"hi\", then go  ")), Value(QString())}});
}

// An affected value of -2 means that rowsAffected is not called at all, since 0 is a count worth
// testing. A count line seen without that argument therefore comes from writeRows.
QString written(const SqlToolOptions& options, long long affected = -2) {
    QString text;
    QTextStream out(&text);
    ResultWriter writer(out, options);
    RowSet rs = rows();
    writer.writeRows(rs);
    if (affected != -2) writer.rowsAffected(affected);
    out.flush();
    return text;
}

}  // namespace

TEST(ResultWriter, TextFormatEscapesWhatWouldBreakALine) {
    SqlToolOptions o;
    EXPECT_EQ(written(o), QStringLiteral("name\tnote\n"
                                         "a\\tb\tline 1\\nline 2\\r\n"
                                         "C:\\\\dir\tNULL\n"
                                         "say \"hi\", then go  \t\n"
                                         "(3 rows affected)\n"));
}

TEST(ResultWriter, CsvQuotesAsRfc4180) {
    SqlToolOptions o;
    o.format = SqlToolOptions::Format::Csv;
    // The tab in the first value stays bare because the separator is a comma, while line breaks
    // are quoted and kept as they are, not escaped as in text format. NULL gives an empty field
    // and the empty string gives "", and no row count follows.
    EXPECT_EQ(written(o), QStringLiteral("name,note\r\n"
                                         "a\tb,\"line 1\nline 2\r\"\r\n"
                                         "C:\\dir,\r\n"
                                         "\"say \"\"hi\"\", then go  \",\"\"\r\n"));
    o.separator = QStringLiteral("\t");  // quoting follows the separator in use
    // The leading line end in the expected text ties the match to the start of the first data row,
    // after the header.
    EXPECT_TRUE(written(o).contains(QStringLiteral("\r\n\"a\tb\"\t\"line 1\nline 2\r\"\r\n")))
        << written(o).toStdString();
}

TEST(ResultWriter, HeadersTrimmingAndSeparatorFollowTheOptions) {
    SqlToolOptions o;
    o.separator = QStringLiteral("|");
    o.trim = true;
    o.headers = 2;  // a header line before every two rows
    EXPECT_EQ(written(o), QStringLiteral("name|note\n"
                                         "a\\tb|line 1\\nline 2\\r\n"
                                         "C:\\\\dir|NULL\n"
                                         "name|note\n"
                                         "say \"hi\", then go|\n"
                                         "(3 rows affected)\n"));
    o.headers = -1;
    // No value in the rows contains "name", so its absence proves that the header is gone.
    EXPECT_FALSE(written(o).contains(QStringLiteral("name")));

    SqlToolOptions plain;
    QString text;
    QTextStream out(&text);
    ResultWriter writer(out, plain);
    RowSet empty({QStringLiteral("only")}, {});
    writer.writeRows(empty);  // no rows: the header still says what the columns are
    out.flush();
    EXPECT_EQ(text, QStringLiteral("only\n(0 rows affected)\n"));
}

// Streamed outcomes: messages in their place, a blank line between results (text format only).
TEST(ResultWriter, ResultsArePartedAndMessagesKeepTheirPlace) {
    // Both formats get the same calls: a result of one row, a bare count, then a result without
    // rows. In text format the blank line comes before the second result, not before the count.
    // CSV leaves out the counts given to endRows but keeps the one given to rowsAffected.
    const auto run = [](SqlToolOptions::Format format) {
        SqlToolOptions o;
        o.format = format;
        QString text;
        QTextStream out(&text);
        ResultWriter writer(out, o);
        writer.information(QStringLiteral("starting"));
        writer.columns({QStringLiteral("a")});
        writer.row({Value(1)});
        writer.endRows(1);
        writer.rowsAffected(2);
        writer.columns({QStringLiteral("b")});
        writer.endRows(0);
        out.flush();
        return text;
    };
    EXPECT_EQ(run(SqlToolOptions::Format::Text),
              QStringLiteral("starting\na\n1\n(1 row affected)\n(2 rows affected)\n\nb\n"
                             "(0 rows affected)\n"));
    EXPECT_EQ(run(SqlToolOptions::Format::Csv),
              QStringLiteral("starting\r\na\r\n1\r\n(2 rows affected)\r\nb\r\n"));
}

TEST(ResultWriter, RowCountsUnlessQuiet) {
    SqlToolOptions o;
    EXPECT_TRUE(written(o, 3).endsWith(QStringLiteral("\n(3 rows affected)\n")));
    EXPECT_TRUE(written(o, 1).endsWith(QStringLiteral("\n(1 row affected)\n")));
    EXPECT_TRUE(written(o, 0).endsWith(QStringLiteral("\n(0 rows affected)\n")));
    o.quiet = true;
    EXPECT_FALSE(written(o, 3).contains(QStringLiteral("affected")));
    o.quiet = false;
    // Quiet is switched off again first, so it is the header setting of -1 alone that silences the
    // counts here.
    o.headers = -1;
    EXPECT_FALSE(written(o, 3).contains(QStringLiteral("affected")));
}
