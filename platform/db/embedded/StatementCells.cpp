/*
 * Turns the current row's cells and the column names into Qt values. For a kept statement, the
 * texts and names of its last run serve as a cache: a cell whose bytes are the same again gets the
 * string already converted, and only a changed one is converted and stored. Streamed cells bypass
 * that cache and differ in how blobs are shown.
 */
#include "StatementCells.h"

#include <string_view>

namespace plat::db::embedded {

namespace {

// The kept values of a statement's result stop at this many cells.
constexpr size_t kKeptTexts = 16384;

}  // namespace

Value columnValue(sqlite3_stmt* st, int c, KeptStatement* kept, size_t cell, bool& grew) {
    if (kept && cell < kKeptTexts && sqlite3_column_type(st, c) == SQLITE_TEXT) {
        // The text is asked for before its length, since sqlite3_column_text may convert the value
        // to UTF-8 and so change the byte count.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const std::string_view bytes(text, static_cast<size_t>(sqlite3_column_bytes(st, c)));
        if (cell < kept->texts.size() && kept->texts[cell].bytes == bytes)
            return Value(kept->texts[cell].value);
        // Cells that hold no text leave gaps: with two slots and cell 5, the vector grows to six
        // and slots 2 to 4 stay empty.
        if (cell >= kept->texts.size()) kept->texts.resize(cell + 1);
        KeptStatement::Text& slot = kept->texts[cell];
        // The bytes are copied because SQLite's buffer is gone after the next step or reset.
        slot.bytes.assign(bytes);
        slot.value = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        grew = true;
        return Value(slot.value);
    }
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
            return Value(static_cast<long long>(sqlite3_column_int64(st, c)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(st, c));
        case SQLITE_NULL:
            return Value();
        case SQLITE_BLOB:
            return Value(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                           sqlite3_column_bytes(st, c)));
        default:
            return Value(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                  sqlite3_column_bytes(st, c)));
    }
}

Value streamedValue(sqlite3_stmt* st, int c) {
    if (sqlite3_column_type(st, c) == SQLITE_BLOB)
        return Value(binaryText(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                sqlite3_column_bytes(st, c)));
    bool grew = false;
    return columnValue(st, c, nullptr, 0, grew);
}

QStringList columnNames(sqlite3_stmt* st, int columns, KeptStatement* kept) {
    // The counter is read without being reset, so it only rises. Names stored at 0 are read again
    // once a schema change has made it 1.
    const int prepared = kept ? sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
    if (kept && kept->namesPrepared == prepared && kept->names.size() == columns)
        return kept->names;
    QStringList names;
    names.reserve(columns);
    for (int c = 0; c < columns; ++c) names << QString::fromUtf8(sqlite3_column_name(st, c));
    if (kept) {
        kept->names = names;
        kept->namesPrepared = prepared;
    }
    return names;
}

}  // namespace plat::db::embedded
