#pragma once
// Names and text rules shared by the item's files: the library, the qualified names of its
// procedures as error reports show them, and the trimming of spaces its texts get.
#include <QString>

namespace kivdetail {

inline const QString kLibrary = QStringLiteral("KIVDetail");

// "KIVDetail.ctlAlertDetail." followed by the procedure.
inline QString procName(const char* procedure) {
    return QStringLiteral("KIVDetail.ctlAlertDetail.") + QLatin1String(procedure);
}

// Only blanks count as the spaces trimmed from texts; tabs and line breaks stay.
inline QString trimSpaces(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' ')) ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(start, end - start);
}

}  // namespace kivdetail
