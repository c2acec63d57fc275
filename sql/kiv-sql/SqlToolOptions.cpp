/*
 * Turns the command line into the fields the rest of the program reads, and holds the help text.
 * parse() first hands its options to the shared parser, then copies their values, and checks them
 * in order, stopping at the first mistake. Fields are filled before the checks, so after any
 * outcome but Run they may be unset or half set. An empty separator stands for "not given", which
 * columnSeparator() turns into the default of the format.
 */
#include "SqlToolOptions.h"

#include "ProductVersion.h"

QString SqlToolOptions::helpText() {
    const QString usage = QStringLiteral(
        "usage: kiv-sql -S DATA_SOURCE [-d DATABASE] [-U LOGIN] [options]\n"
        "               [-Q TEXT | -i FILE [-i FILE ...] | < FILE]\n"
        "       kiv-sql --create -S FILE\n"
        "\n"
        "Runs SQL batches through the database client and prints their results. Scripts are\n"
        "split into batches at lines holding only GO; \"GO N\" runs the batch before it N times.\n"
        "\n");
    // Backslashes are doubled for C++ here: the help shows two for a backslash, and \t, \n and \r
    // with one.
    const QString options = QStringLiteral(
        "  -Q TEXT         run TEXT (one script, which may hold GO lines) and exit\n"
        "  -i FILE         run the script FILE (\"-\": standard input); repeat the option for\n"
        "                  several files. Without -Q and -i, standard input is read; at a\n"
        "                  terminal, batches are typed at a numbered prompt and run at GO\n"
        "                  (:reset drops the batch, exit runs it and ends, quit ends)\n"
        "  -b              at the prompt too, end at the first failing batch (scripts always do)\n"
        "  -o FILE         write the results to FILE instead of standard output\n"
        "  -s SEP          column separator (default: tab; with --csv: a comma)\n"
        "  -h N            -1: no header lines and no row counts; N > 0: repeat the header\n"
        "                  every N rows (default: one header per result)\n"
        "  -W              remove trailing blanks from every value\n"
        "  --csv           comma-separated values (RFC 4180): values quoted where needed,\n"
        "                  lines end with CR LF, NULL is an empty field\n"
        "  --quiet         no \"(N rows affected)\" lines\n"
        "  -P              not taken: the password comes from KIV_SQL_PASSWORD, or is asked for\n"
        "  --create        make a new, empty embedded database file (with -S)\n"
        "  --version       print the version and exit\n"
        "  -?, --help      print this help and exit\n"
        "\n"
        "In the default format a backslash, tab, line feed and carriage return inside a value\n"
        "print as \\\\, \\t, \\n and \\r, and NULL prints as NULL.\n"
        "Exit status: 0 when every batch ran, 1 when a batch failed (the run stops there),\n"
        "2 for a mistake on the command line.\n");
    // The login options shared with other programs stand between this program's usage and its own
    // options.
    return usage + plat::db::LoginOptions::helpLines() + options;
}

SqlToolOptions::Outcome SqlToolOptions::parse(const QStringList& arguments, QString& message) {
    const QString program = QStringLiteral("kiv-sql");
    // The descriptions stay empty because the help comes from helpText(), so a new option has to
    // be added in both places. Those with a value name take a value; the others are plain
    // switches.
    const QCommandLineOption queryOption(QStringLiteral("Q"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption inputOption(QStringLiteral("i"), {}, QStringLiteral("FILE"));
    const QCommandLineOption outputOption(QStringLiteral("o"), {}, QStringLiteral("FILE"));
    const QCommandLineOption separatorOption(QStringLiteral("s"), {}, QStringLiteral("SEP"));
    // The letter h is taken by the headers here, which is why the help is listed under -? and
    // --help only.
    const QCommandLineOption headersOption(QStringLiteral("h"), {}, QStringLiteral("N"));
    const QCommandLineOption trimOption(QStringLiteral("W"));
    const QCommandLineOption stopOption(QStringLiteral("b"));
    const QCommandLineOption csvOption(QStringLiteral("csv"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"));
    const QCommandLineOption createOption(QStringLiteral("create"));
    QCommandLineParser parser;
    parser.addOptions({queryOption, inputOption, outputOption, separatorOption, headersOption,
                       trimOption, stopOption, csvOption, quietOption, createOption});
    // The options must be registered before this call, and their values can be read only after it
    // returned Run.
    const Outcome outcome =
        parseCommandLine(parser, arguments, program, helpText(),
                         QStringLiteral("kiv-sql " NORVALE_VERSION "\n"), message);
    if (outcome != Outcome::Run) return outcome;

    // Kept apart from the text because value() is empty both for a missing -Q and for -Q "", and
    // only the second is a mistake.
    haveQuery = parser.isSet(queryOption);
    query = parser.value(queryOption);
    // values() keeps every -i in the order given, while value(), used for the single options,
    // takes the last one when an option is repeated.
    inputFiles = parser.values(inputOption);
    outputFile = parser.value(outputOption);
    trim = parser.isSet(trimOption);
    stopOnError = parser.isSet(stopOption);
    quiet = parser.isSet(quietOption);
    create = parser.isSet(createOption);
    format = parser.isSet(csvOption) ? Format::Csv : Format::Text;
    if (parser.isSet(separatorOption)) {
        separator = parser.value(separatorOption);
        // An empty separator has to be refused here: stored, it would look like a missing -s and
        // quietly select the tab or comma.
        if (separator.isEmpty()) {
            message = usageError(program, QStringLiteral("option -s needs a separator"));
            return Outcome::Invalid;
        }
    }
    if (parser.isSet(headersOption)) {
        bool ok = false;
        headers = parser.value(headersOption).toInt(&ok);
        // toInt() gives 0 for text that is no number or does not fit an int, and 0 is a valid
        // setting (one header per result), so only the flag tells "-h x" from "-h 0".
        if (!ok || headers < -1) {
            message = usageError(program, QStringLiteral("option -h needs -1 or a number of rows"));
            return Outcome::Invalid;
        }
    }
    if (haveQuery && !inputFiles.isEmpty()) {
        message = usageError(program, QStringLiteral("-Q and -i cannot be used together"));
        return Outcome::Invalid;
    }
    // Trimmed for the test only: a query of nothing but blanks is refused, while an accepted one
    // keeps its blanks and line breaks.
    if (haveQuery && query.trimmed().isEmpty()) {
        message = usageError(program, QStringLiteral("option -Q needs a query"));
        return Outcome::Invalid;
    }
    return Outcome::Run;
}

QString SqlToolOptions::columnSeparator() const {
    // A given separator wins in both formats: --csv with -s ";" parts the fields with semicolons,
    // and the writer then quotes values holding a semicolon instead of a comma.
    if (!separator.isEmpty()) return separator;
    return format == Format::Csv ? QStringLiteral(",") : QStringLiteral("\t");
}
