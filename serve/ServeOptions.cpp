#include "ServeOptions.h"

#include <stdexcept>

#include "ProductVersion.h"
#include "web/FrameOrigins.h"

namespace serve {

namespace {

const QStringList kValued = {
    QStringLiteral("--listen"),          QStringLiteral("--workers"),
    QStringLiteral("--request-timeout"), QStringLiteral("--ticket-lifetime"),
    QStringLiteral("--key-file"),        QStringLiteral("--max-connections"),
    QStringLiteral("--add-client"),      QStringLiteral("--disable-client"),
    QStringLiteral("--groups"),          QStringLiteral("--allowed-origins"),
    QStringLiteral("--action-lifetime")};
const QStringList kSwitches = {QStringLiteral("--list-clients"), QStringLiteral("--staff"),
                               QStringLiteral("--help"), QStringLiteral("-?"),
                               QStringLiteral("--version")};

bool takesValue(const QString& option) {
    return plat::db::LoginOptions::isOption(option) || kValued.contains(option);
}

QString usageError(const QString& text) {
    return QStringLiteral("kiv-serve: ") + text +
           QStringLiteral("\nTry 'kiv-serve --help' for the list of options.");
}

// A whole number within [low, high], or false.
bool number(const QString& text, int low, int high, int& out) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high) return false;
    out = n;
    return true;
}

}  // namespace

QString ServeOptions::helpText() {
    const QString usage = QStringLiteral(
        "usage: kiv-serve -S DATA_SOURCE [-d DATABASE] [-U LOGIN] [options]\n"
        "       kiv-serve -S DATA_SOURCE --add-client NAME --groups G1[,G2...]\n"
        "       kiv-serve -S DATA_SOURCE --add-client NAME --staff [--groups G1[,G2...]]\n"
        "       kiv-serve -S DATA_SOURCE --list-clients | --disable-client NAME\n"
        "\n"
        "Serves the alerts of the web rule groups over HTTP: GET /api/v1/alerts runs the\n"
        "rules of a group for a record, for API clients with a token or a browser ticket.\n"
        "\n");
    const QString options = QStringLiteral(
        "  --listen ADDR:PORT     address to listen on (default 127.0.0.1:8080; port 0 picks\n"
        "                         a free port); the first line on standard error is\n"
        "                         \"listening on ADDR:PORT\"\n"
        "  --workers N            threads serving requests, each with its own database\n"
        "                         connection (default 4)\n"
        "  --request-timeout S    a request's rules are cancelled after S seconds (default 10)\n"
        "  --ticket-lifetime S    browser tickets expire after S seconds (default 300)\n"
        "  --key-file FILE        the key that signs tickets; made (0600) when absent\n"
        "                         (default $XDG_CONFIG_HOME/norvale/kiv-serve.key; the\n"
        "                         variable KIV_SERVE_TICKET_KEY, base64, takes its place)\n"
        "  --max-connections N    open connections at most; more are answered 503 (default 1000)\n"
        "  --add-client NAME      make an API client allowed the groups of --groups and print\n"
        "                         its token, once, alone on a line of standard output\n"
        "  --groups G1,G2         the rule groups of --add-client\n"
        "  --staff                with --add-client: a staff client, which may also ask for\n"
        "                         the desktop rules (the blank group) and perform SQL actions\n"
        "  --allowed-origins O1,O2  the sites (scheme://host[:port]) that may show the web\n"
        "                         panel /panel in a frame (default: none)\n"
        "  --action-lifetime S    a staff action's handle expires after S seconds, or with\n"
        "                         its ticket if that is sooner (default 300)\n"
        "  --list-clients         print each client: name, groups, enabled or disabled\n"
        "  --disable-client NAME  refuse the client's token and tickets from now on\n"
        "  --version              print the version and exit\n"
        "  -?, --help             print this help and exit\n"
        "\n"
        "SIGTERM or SIGINT stops the service: the requests in progress finish, then it exits\n"
        "with status 0. Exit status 1: the service could not start or a client command failed;\n"
        "2: a mistake on the command line.\n");
    return usage + plat::db::LoginOptions::helpLines() + options;
}

bool ServeOptions::parseListen(const QString& text, QString& host, std::uint16_t& port) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    QString address = text.left(colon);
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    int p = 0;
    if (!number(text.mid(colon + 1), 0, 65535, p)) return false;
    if (address.isEmpty()) return false;  // the server checks that it is an IP address
    host = address;
    port = static_cast<std::uint16_t>(p);
    return true;
}

ServeOptions::Outcome ServeOptions::parse(const QStringList& arguments, QString& message) {
    int commands = 0;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString option = arg;
        QString value;
        bool haveValue = plat::db::LoginOptions::splitJoined(arg, takesValue, option, value);
        if (!haveValue && arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            option = arg.section(QLatin1Char('='), 0, 0);
            value = arg.section(QLatin1Char('='), 1);
            haveValue = kValued.contains(option);
            if (!haveValue) option = arg;
        }
        if (takesValue(option)) {
            if (!haveValue) {
                if (i + 1 >= arguments.size()) {
                    message = usageError(QStringLiteral("option %1 needs a value").arg(option));
                    return Outcome::Invalid;
                }
                value = arguments[++i];
            }
        } else if (!kSwitches.contains(option)) {
            message = usageError(arg.startsWith(QLatin1Char('-'))
                                     ? QStringLiteral("unknown option %1").arg(arg)
                                     : QStringLiteral("unexpected argument %1").arg(arg));
            return Outcome::Invalid;
        }

        auto bad = [&](const QString& what) {
            message = usageError(QStringLiteral("option %1 needs %2").arg(option, what));
            return Outcome::Invalid;
        };
        if (option == QLatin1String("--help") || option == QLatin1String("-?")) {
            message = helpText();
            return Outcome::Help;
        }
        if (option == QLatin1String("--version")) {
            message = QStringLiteral("kiv-serve " NORVALE_VERSION "\n");
            return Outcome::Help;
        }
        if (plat::db::LoginOptions::isOption(option)) {
            set(option, value);
        } else if (option == QLatin1String("--listen")) {
            if (!parseListen(value, host, port)) return bad(QStringLiteral("ADDR:PORT"));
        } else if (option == QLatin1String("--workers")) {
            if (!number(value, 1, 256, workers)) return bad(QStringLiteral("1 to 256"));
        } else if (option == QLatin1String("--request-timeout")) {
            if (!number(value, 1, 3600, requestTimeout))
                return bad(QStringLiteral("1 to 3600 seconds"));
        } else if (option == QLatin1String("--ticket-lifetime")) {
            if (!number(value, 1, 86400, ticketLifetime))
                return bad(QStringLiteral("1 to 86400 seconds"));
        } else if (option == QLatin1String("--max-connections")) {
            if (!number(value, 1, 100000, maxConnections))
                return bad(QStringLiteral("1 to 100000"));
        } else if (option == QLatin1String("--key-file")) {
            if (value.isEmpty()) return bad(QStringLiteral("a file name"));
            keyFile = value;
        } else if (option == QLatin1String("--add-client")) {
            command = Command::AddClient;
            client = value;
            ++commands;
        } else if (option == QLatin1String("--disable-client")) {
            command = Command::DisableClient;
            client = value;
            ++commands;
        } else if (option == QLatin1String("--list-clients")) {
            command = Command::ListClients;
            ++commands;
        } else if (option == QLatin1String("--groups")) {
            groups = value.split(QLatin1Char(','));
        } else if (option == QLatin1String("--staff")) {
            staff = true;
        } else if (option == QLatin1String("--allowed-origins")) {
            try {
                FrameOrigins::parse(value);
            } catch (const std::invalid_argument& e) {
                message = usageError(QStringLiteral("--allowed-origins: ") +
                                     QString::fromStdString(e.what()));
                return Outcome::Invalid;
            }
            allowedOrigins = value;
        } else if (option == QLatin1String("--action-lifetime")) {
            if (!number(value, 1, 86400, actionLifetime))
                return bad(QStringLiteral("1 to 86400 seconds"));
        }
    }
    if (server.isEmpty()) {
        message = usageError(QStringLiteral("option -S is required"));
        return Outcome::Invalid;
    }
    if (commands > 1) {
        message = usageError(
            QStringLiteral("give one of --add-client, --list-clients and --disable-client"));
        return Outcome::Invalid;
    }
    if ((command == Command::AddClient) != (!groups.isEmpty() || staff)) {
        message = usageError(
            QStringLiteral("--add-client needs --groups or --staff, and those need --add-client"));
        return Outcome::Invalid;
    }
    return Outcome::Run;
}

}  // namespace serve
