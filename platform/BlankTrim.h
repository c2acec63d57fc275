#pragma once
// The one trimming rule of the product's texts: only blanks (spaces) are trimmed from both ends;
// tabs and line breaks belong to the value.
#include <QString>

namespace plat {

inline QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' ')) ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(start, end - start);
}

}  // namespace plat
