/*
 * Fills the fields of ServeOptions from the command line, over the defaults they start with. parse
 * first hands the arguments to the shared parseCommandLine and goes on only when that returns Run;
 * then it checks each value, picks the command and checks that the options fit together. The first
 * mistake ends it with Invalid and a usage message, and fields set before that keep their new
 * values, so the object is fit for use only after Run. The help text repeats the defaults as plain
 * words, so a changed default must be changed there too.
 */
#include "ServeOptions.h"

#include <stdexcept>

#include "ProductVersion.h"
#include "web/FrameOrigins.h"

namespace serve {

namespace {

// A whole number within [low, high], or false.
bool number(const QString& text, int low, int high, int& out) {
    // toInt leaves ok false for empty text, for text such as "4x" and for a value too big for an
    // int, so the range test sees only real numbers. out is written last: with the range 1 to 256,
    // "0" returns false and the caller's value stays as it was.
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
    // Kept apart from the usage so that the lines of the shared database options can stand between
    // the two; those come from LoginOptions and are not repeated here.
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
    // The last colon is the one before the port, since an IPv6 address has colons of its own:
    // "[::1]:8080" splits at index 5 into "[::1]" and "8080". The test below refuses both a text
    // without a colon (-1) and one with nothing before it (0).
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    QString address = text.left(colon);
    // The brackets only set an IPv6 address apart from its port, so host gets "::1". "[]:80"
    // passes the colon test but is empty after this step, which is why emptiness is tested again
    // below.
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    // The port is read as an int so that the range is checked before the narrowing: 65536 cast
    // straight to 16 bits would become 0, which asks for a free port. host and port are written
    // only once everything has passed, so a refused text leaves both alone.
    int p = 0;
    if (!number(text.mid(colon + 1), 0, 65535, p)) return false;
    if (address.isEmpty()) return false;  // the server checks that it is an IP address
    host = address;
    port = static_cast<std::uint16_t>(p);
    return true;
}

ServeOptions::Outcome ServeOptions::parse(const QStringList& arguments, QString& message) {
    const QString program = QStringLiteral("kiv-serve");
    const QCommandLineOption listenOption(QStringLiteral("listen"), {},
                                          QStringLiteral("ADDR:PORT"));
    const QCommandLineOption workersOption(QStringLiteral("workers"), {}, QStringLiteral("N"));
    const QCommandLineOption requestTimeoutOption(QStringLiteral("request-timeout"), {},
                                                  QStringLiteral("S"));
    const QCommandLineOption ticketLifetimeOption(QStringLiteral("ticket-lifetime"), {},
                                                  QStringLiteral("S"));
    const QCommandLineOption keyFileOption(QStringLiteral("key-file"), {}, QStringLiteral("FILE"));
    const QCommandLineOption maxConnectionsOption(QStringLiteral("max-connections"), {},
                                                  QStringLiteral("N"));
    const QCommandLineOption addClientOption(QStringLiteral("add-client"), {},
                                             QStringLiteral("NAME"));
    const QCommandLineOption disableClientOption(QStringLiteral("disable-client"), {},
                                                 QStringLiteral("NAME"));
    const QCommandLineOption groupsOption(QStringLiteral("groups"), {}, QStringLiteral("G1,G2"));
    const QCommandLineOption allowedOriginsOption(QStringLiteral("allowed-origins"), {},
                                                  QStringLiteral("O1,O2"));
    const QCommandLineOption actionLifetimeOption(QStringLiteral("action-lifetime"), {},
                                                  QStringLiteral("S"));
    // These two have no value name, which makes them plain switches; the options above each take a
    // value.
    const QCommandLineOption listClientsOption(QStringLiteral("list-clients"));
    const QCommandLineOption staffOption(QStringLiteral("staff"));
    QCommandLineParser parser;
    parser.addOptions({listenOption, workersOption, requestTimeoutOption, ticketLifetimeOption,
                       keyFileOption, maxConnectionsOption, addClientOption, disableClientOption,
                       groupsOption, allowedOriginsOption, actionLifetimeOption, listClientsOption,
                       staffOption});
    // The options must be in the parser before this call. For an outcome other than Run, message
    // is already filled and none of the service's own fields has been touched.
    const Outcome outcome =
        parseCommandLine(parser, arguments, program, helpText(),
                         QStringLiteral("kiv-serve " NORVALE_VERSION "\n"), message);
    if (outcome != Outcome::Run) return outcome;

    // Fills message and gives back Invalid, so that a check can report and leave in one return.
    // Each option has a single name, so front() is the one the user typed: "option --workers needs
    // 1 to 256".
    auto bad = [&](const QCommandLineOption& option, const QString& what) {
        message = usageError(
            program, QStringLiteral("option --%1 needs %2").arg(option.names().front(), what));
        return Outcome::Invalid;
    };
    // A whole number within [low, high] from `option`, when it is given.
    auto numberOf = [&](const QCommandLineOption& option, int low, int high, int& out) {
        // An option that is not given counts as good and leaves the field's default. The limits
        // passed in are repeated in words in each message below, so the two must change together.
        return !parser.isSet(option) || number(parser.value(option), low, high, out);
    };
    if (parser.isSet(listenOption) && !parseListen(parser.value(listenOption), host, port))
        return bad(listenOption, QStringLiteral("ADDR:PORT"));
    if (!numberOf(workersOption, 1, 256, workers))
        return bad(workersOption, QStringLiteral("1 to 256"));
    if (!numberOf(requestTimeoutOption, 1, 3600, requestTimeout))
        return bad(requestTimeoutOption, QStringLiteral("1 to 3600 seconds"));
    if (!numberOf(ticketLifetimeOption, 1, 86400, ticketLifetime))
        return bad(ticketLifetimeOption, QStringLiteral("1 to 86400 seconds"));
    if (!numberOf(maxConnectionsOption, 1, 100000, maxConnections))
        return bad(maxConnectionsOption, QStringLiteral("1 to 100000"));
    if (!numberOf(actionLifetimeOption, 1, 86400, actionLifetime))
        return bad(actionLifetimeOption, QStringLiteral("1 to 86400 seconds"));
    if (parser.isSet(keyFileOption)) {
        keyFile = parser.value(keyFileOption);
        // An empty keyFile stands for the default file, so an empty name given on purpose is
        // refused rather than taken for that.
        if (keyFile.isEmpty()) return bad(keyFileOption, QStringLiteral("a file name"));
    }
    // Counts the commands given, because command itself keeps only the last one set: --add-client
    // A with --list-clients leaves ListClients there and 2 here, which is refused below. With none
    // given, command stays Serve.
    int commands = 0;
    if (parser.isSet(addClientOption)) {
        command = Command::AddClient;
        client = parser.value(addClientOption);
        ++commands;
    }
    if (parser.isSet(disableClientOption)) {
        command = Command::DisableClient;
        client = parser.value(disableClientOption);
        ++commands;
    }
    if (parser.isSet(listClientsOption)) {
        command = Command::ListClients;
        ++commands;
    }
    // Splits at every comma and trims nothing: "A,B" gives two groups, while "A, B" gives "A" and
    // " B".
    if (parser.isSet(groupsOption)) groups = parser.value(groupsOption).split(QLatin1Char(','));
    staff = parser.isSet(staffOption);
    if (parser.isSet(allowedOriginsOption)) {
        allowedOrigins = parser.value(allowedOriginsOption);
        try {
            // Called only for its exception: the result is dropped and the text itself is kept. A
            // malformed origin is thus reported as a command line mistake, with the parser's own
            // words.
            FrameOrigins::parse(allowedOrigins);
        } catch (const std::invalid_argument& e) {
            message = usageError(
                program, QStringLiteral("--allowed-origins: ") + QString::fromStdString(e.what()));
            return Outcome::Invalid;
        }
    }
    // Tested before the pairing rule below, so that two commands at once get the message that
    // names the real conflict.
    if (commands > 1) {
        message = usageError(
            program,
            QStringLiteral("give one of --add-client, --list-clients and --disable-client"));
        return Outcome::Invalid;
    }
    // The two sides must agree. --add-client alone gives true against false and --staff alone
    // gives false against true, and both are refused; --add-client with either --groups or
    // --staff, or with both, passes.
    if ((command == Command::AddClient) != (!groups.isEmpty() || staff)) {
        message = usageError(
            program,
            QStringLiteral("--add-client needs --groups or --staff, and those need --add-client"));
        return Outcome::Invalid;
    }
    return Outcome::Run;
}

}  // namespace serve
