#pragma once
// The command line of kiv-serve. The database options (-S, -d, -U, the password from
// KIV_SQL_PASSWORD) are those of every program (plat::db::LoginOptions).
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/db/LoginOptions.h"

namespace serve {

struct ServeOptions : plat::db::LoginOptions {
    enum class Command { Serve, AddClient, ListClients, DisableClient };
    Command command = Command::Serve;

    QString host = QStringLiteral("127.0.0.1");  // --listen ADDR:PORT
    std::uint16_t port = 8080;
    int workers = 4;            // --workers
    int requestTimeout = 10;    // --request-timeout, seconds
    int ticketLifetime = 300;   // --ticket-lifetime, seconds
    QString keyFile;            // --key-file; empty: TicketKey::defaultFile()
    int maxConnections = 1000;  // --max-connections
    QString client;             // --add-client / --disable-client NAME
    QStringList groups;         // --groups G1,G2
    bool staff = false;         // --staff (with --add-client)
    QString allowedOrigins;     // --allowed-origins O1,O2: sites that may frame the panel
    int actionLifetime = 300;   // --action-lifetime, seconds

    // Reads the arguments (program name first) as LoginOptions::parseCommandLine does, with
    // kiv-serve's own options. For Help and Invalid, `message` is the text to print.
    Outcome parse(const QStringList& arguments, QString& message);

    static QString helpText();
    // "ADDR:PORT" ("[::1]:8080" for IPv6) into host and port; false when it is not one.
    static bool parseListen(const QString& text, QString& host, std::uint16_t& port);
};

}  // namespace serve
