#pragma once
// The command line of kiv-sql, in the manner of SQL Server's command-line tool: single-letter
// options take their value as the next argument or joined to the letter (-h-1, -S/srv/a.db).
// Read by QCommandLineParser through the parsing every program shares (LoginOptions).
#include <QString>
#include <QStringList>

#include "platform/db/LoginOptions.h"

// The database options (-S, -d, -U) and the password are the ones every program shares.
struct SqlToolOptions : plat::db::LoginOptions {
    enum class Format {
        Text,  // separated columns; tab, line breaks and backslash escaped in values
        Csv,   // RFC 4180
    };

    QString query;           // -Q
    bool haveQuery = false;  // -Q given (its text may be empty)
    QStringList inputFiles;  // -i, in order
    QString outputFile;      // -o
    QString separator;       // -s; empty: the format's own (tab, or "," for --csv)
    int headers = 0;         // -h: -1 none, 0 once per result, N every N rows
    bool trim = false;       // -W
    bool quiet = false;      // --quiet: no "(N rows affected)"
    Format format = Format::Text;
    bool create = false;       // --create
    bool stopOnError = false;  // -b: at a terminal too, the first failure ends the session

    // Reads the arguments (program name first) as LoginOptions::parseCommandLine does, with
    // kiv-sql's own options. For Help and Invalid, `message` is the text to print.
    Outcome parse(const QStringList& arguments, QString& message);

    // The separator between columns for the chosen format.
    QString columnSeparator() const;

    static QString helpText();
};
