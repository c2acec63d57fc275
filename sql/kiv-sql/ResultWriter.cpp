/*
 * Turns results into lines of text on one stream. A result starts in columns(), which stores the
 * header fields and restarts the row count; row() uses both to repeat the header, and endRows()
 * closes the result. Header names and values go through field() first, and writeLine() joins the
 * finished fields as they are. Rows may stay in the stream's buffer until a result ends, a count
 * or message is printed, or flush() is called.
 */
#include "ResultWriter.h"

#include <QStringList>

namespace {

QString withoutTrailingBlanks(QString text) {
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == QLatin1Char(' ') || text[n - 1] == QLatin1Char('\t'))) --n;
    text.truncate(n);
    return text;
}

}  // namespace

// The options are kept by reference and read again for each value, so they must outlive the
// writer; separator and line end are settled here once.
ResultWriter::ResultWriter(QTextStream& out, const SqlToolOptions& options)
    : out_(out),
      options_(options),
      separator_(options.columnSeparator()),
      lineEnd_(options.format == SqlToolOptions::Format::Csv ? QStringLiteral("\r\n")
                                                             : QStringLiteral("\n")) {}

// Trimming comes before the format's rules: with -W a value of two blanks becomes empty, which in
// CSV prints as "" and so still differs from NULL.
QString ResultWriter::field(const QString& value, bool isNull) const {
    const QString text = options_.trim ? withoutTrailingBlanks(value) : value;
    if (options_.format == SqlToolOptions::Format::Csv) {
        // RFC 4180: a field holding the separator, a quote or a line break is quoted, its quotes
        // doubled; the empty text is quoted so that it differs from NULL, an empty field.
        if (isNull) return {};
        if (!text.isEmpty() && !text.contains(separator_) && !text.contains(QLatin1Char('"')) &&
            !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
            return text;
        QString quoted = text;
        // Inner quotes are doubled before the outer ones are added, or those would be doubled too:
        // a"b becomes "a""b".
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    if (isNull) return QStringLiteral("NULL");
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            // Escaping the backslash itself keeps a real tab (\t) apart from a typed backslash and
            // t (\\t).
            case '\\':
                escaped += QStringLiteral("\\\\");
                break;
            case '\t':
                escaped += QStringLiteral("\\t");
                break;
            case '\n':
                escaped += QStringLiteral("\\n");
                break;
            case '\r':
                escaped += QStringLiteral("\\r");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

void ResultWriter::writeLine(const QStringList& fields) {
    out_ << fields.join(separator_) << lineEnd_;
}

void ResultWriter::columns(const QStringList& names) {
    // The flag still speaks of earlier results here, so it is set only afterwards; otherwise the
    // first result would start with a blank line.
    if (anyResult_ && options_.format == SqlToolOptions::Format::Text && options_.headers >= 0)
        out_ << lineEnd_;
    anyResult_ = true;
    header_.clear();
    for (const QString& name : names) header_ << field(name, false);
    printed_ = 0;
    if (options_.headers >= 0) writeLine(header_);
}

void ResultWriter::row(const std::vector<plat::Value>& values) {
    // With -h 2 the header returns before rows 3 and 5. The first test also keeps 0 from reaching
    // the modulo, and the second avoids a double header at the top.
    if (options_.headers > 0 && printed_ > 0 && printed_ % options_.headers == 0)
        writeLine(header_);
    QStringList cells;
    cells.reserve(static_cast<qsizetype>(values.size()));
    for (const plat::Value& v : values)
        cells << field(v.isNull() ? QString() : v.toText(), v.isNull());
    writeLine(cells);
    ++printed_;
}

void ResultWriter::endRows(long long count) {
    // A count line would be a record of its own in comma-separated values.
    if (options_.format == SqlToolOptions::Format::Text) rowsAffected(count);
    out_.flush();
}

void ResultWriter::writeRows(plat::db::RowSet& rows) {
    // A row set that is not open prints nothing, not even a header.
    if (rows.isOpen()) plat::db::streamRows(rows, *this);
}

void ResultWriter::information(const QString& text) {
    out_ << text << lineEnd_;
    out_.flush();
}

void ResultWriter::rowsAffected(long long count) {
    // A negative count prints no line.
    if (options_.quiet || options_.headers == -1 || count < 0) return;
    out_ << (count == 1 ? QStringLiteral("(1 row affected)")
                        : QStringLiteral("(%1 rows affected)").arg(count))
         << lineEnd_;
    out_.flush();
}
