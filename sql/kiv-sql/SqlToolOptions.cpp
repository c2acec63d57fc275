#include "SqlToolOptions.h"

#include "ProductVersion.h"

namespace {

// Options that take a value; every other recognised option is a switch.
bool takesValue(const QString& option) {
    static const QStringList valued{QStringLiteral("-Q"), QStringLiteral("-i"),
                                    QStringLiteral("-o"), QStringLiteral("-s"),
                                    QStringLiteral("-h")};
    return plat::db::LoginOptions::isOption(option) || valued.contains(option);
}

bool isSwitch(const QString& option) {
    static const QStringList switches{QStringLiteral("-W"),       QStringLiteral("-?"),
                                      QStringLiteral("-b"),       QStringLiteral("--help"),
                                      QStringLiteral("--csv"),    QStringLiteral("--quiet"),
                                      QStringLiteral("--create"), QStringLiteral("--version")};
    return switches.contains(option);
}

QString usageError(const QString& text) {
    return QStringLiteral("kiv-sql: ") + text +
           QStringLiteral("\nTry 'kiv-sql --help' for the list of options.");
}

}  // namespace

QString SqlToolOptions::helpText() {
    const QString usage = QStringLiteral(
        "usage: kiv-sql -S DATA_SOURCE [-d DATABASE] [-U LOGIN] [options]\n"
        "               [-Q TEXT | -i FILE [-i FILE ...] | < FILE]\n"
        "       kiv-sql --create -S FILE\n"
        "\n"
        "Runs SQL batches through the database client and prints their results. Scripts are\n"
        "split into batches at lines holding only GO; \"GO N\" runs the batch before it N times.\n"
        "\n");
    const QString options = QStringLiteral(
        "  -Q TEXT         run TEXT (one script, which may hold GO lines) and exit\n"
        "  -i FILE         run the script FILE; repeat the option for several files\n"
        "  -o FILE         write the results to FILE instead of standard output\n"
        "  -s SEP          column separator (default: tab; with --csv: a comma)\n"
        "  -h N            -1: no header lines and no row counts; N > 0: repeat the header\n"
        "                  every N rows (default: one header per result)\n"
        "  -W              remove trailing blanks from every value\n"
        "  --csv           comma-separated values (RFC 4180): values quoted where needed,\n"
        "                  lines end with CR LF, NULL is an empty field\n"
        "  --quiet         no \"(N rows affected)\" lines\n"
        "  --create        make a new, empty embedded database file (with -S)\n"
        "  --version       print the version and exit\n"
        "  -?, --help      print this help and exit\n"
        "\n"
        "In the default format a backslash, tab, line feed and carriage return inside a value\n"
        "print as \\\\, \\t, \\n and \\r, and NULL prints as NULL.\n"
        "Exit status: 0 when every batch ran, 1 when a batch failed (the run stops there),\n"
        "2 for a mistake on the command line.\n");
    return usage + plat::db::LoginOptions::helpLines() + options;
}

SqlToolOptions::Outcome SqlToolOptions::parse(const QStringList& arguments, QString& message) {
    bool csv = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Whatever follows -P (a password) is neither used nor repeated.
        if (arg.startsWith(QLatin1String("-P"))) {
            message = usageError(QStringLiteral(
                "-P is not taken: a password on the command line can be seen by every user of "
                "the machine. Set KIV_SQL_PASSWORD, or give -U alone to be asked for it"));
            return Outcome::Invalid;
        }
        QString option = arg;
        QString value;
        // A single-letter option may carry its value joined to it.
        const bool haveValue = plat::db::LoginOptions::splitJoined(arg, takesValue, option, value);
        if (takesValue(option)) {
            if (!haveValue) {
                if (i + 1 >= arguments.size()) {
                    message = usageError(QStringLiteral("option %1 needs a value").arg(option));
                    return Outcome::Invalid;
                }
                value = arguments[++i];
            }
        } else if (!isSwitch(option)) {
            message = usageError(arg.startsWith(QLatin1Char('-'))
                                     ? QStringLiteral("unknown option %1").arg(arg)
                                     : QStringLiteral("unexpected argument %1").arg(arg));
            return Outcome::Invalid;
        }

        if (option == QLatin1String("-?") || option == QLatin1String("--help")) {
            message = helpText();
            return Outcome::Help;
        }
        if (option == QLatin1String("--version")) {
            message = QStringLiteral("kiv-sql " NORVALE_VERSION "\n");
            return Outcome::Help;
        }
        if (plat::db::LoginOptions::isOption(option)) {
            set(option, value);
        } else if (option == QLatin1String("-Q")) {
            query = value;
            haveQuery = true;
        } else if (option == QLatin1String("-i")) {
            inputFiles << value;
        } else if (option == QLatin1String("-o")) {
            outputFile = value;
        } else if (option == QLatin1String("-s")) {
            if (value.isEmpty()) {
                message = usageError(QStringLiteral("option -s needs a separator"));
                return Outcome::Invalid;
            }
            separator = value;
        } else if (option == QLatin1String("-h")) {
            bool ok = false;
            headers = value.toInt(&ok);
            if (!ok || headers < -1) {
                message = usageError(QStringLiteral("option -h needs -1 or a number of rows"));
                return Outcome::Invalid;
            }
        } else if (option == QLatin1String("-b")) {
            stopOnError = true;
        } else if (option == QLatin1String("-W")) {
            trim = true;
        } else if (option == QLatin1String("--csv")) {
            csv = true;
        } else if (option == QLatin1String("--quiet")) {
            quiet = true;
        } else if (option == QLatin1String("--create")) {
            create = true;
        }
    }
    format = csv ? Format::Csv : Format::Text;
    if (server.isEmpty()) {
        message = usageError(QStringLiteral("option -S is required"));
        return Outcome::Invalid;
    }
    if (haveQuery && !inputFiles.isEmpty()) {
        message = usageError(QStringLiteral("-Q and -i cannot be used together"));
        return Outcome::Invalid;
    }
    if (haveQuery && query.trimmed().isEmpty()) {
        message = usageError(QStringLiteral("option -Q needs a query"));
        return Outcome::Invalid;
    }
    return Outcome::Run;
}

QString SqlToolOptions::columnSeparator() const {
    if (!separator.isEmpty()) return separator;
    return format == Format::Csv ? QStringLiteral(",") : QStringLiteral("\t");
}
