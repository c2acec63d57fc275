// kiv-serve: the alerts of the web rule groups over HTTP, and the management of its API
// clients. See ServeOptions::helpText for the command line and the README's "Alerts on the
// web" for its use.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "RequestLog.h"
#include "ServeOptions.h"
#include "Service.h"
#include "ServiceDatabase.h"
#include "Worker.h"
#include "WorkerPool.h"
#include "auth/ApiClients.h"
#include "auth/TicketKey.h"
#include "http/HttpServer.h"
#include "platform/RuntimeError.h"

namespace {

void printError(const QString& text) {
    std::fprintf(stderr, "kiv-serve: %s\n", text.toLocal8Bit().constData());
}

// --add-client, --list-clients, --disable-client: status 0 when done, 1 after a failure.
int manageClients(const serve::ServeOptions& options, serve::ServiceDatabase& database) {
    serve::ApiClients clients(database.connection());
    switch (options.command) {
        case serve::ServeOptions::Command::AddClient: {
            QString problem = serve::ApiClients::nameProblem(options.client);
            if (problem.isEmpty())
                problem = serve::ApiClients::groupsProblem(options.groups, options.staff);
            if (!problem.isEmpty()) {
                printError(problem);
                return 1;
            }
            const QByteArray token = clients.add(options.client, options.groups, options.staff);
            // The only time the token is shown: alone on its line, for a script to keep.
            std::fprintf(stdout, "%s\n", token.constData());
            std::fflush(stdout);
            return 0;
        }
        case serve::ServeOptions::Command::ListClients:
            for (const serve::ApiClient& c : clients.list())
                std::fprintf(stdout, "%s\t%s\t%s%s\n", c.name.toUtf8().constData(),
                             c.groups.join(QLatin1Char(',')).toUtf8().constData(),
                             c.enabled ? "enabled" : "disabled", c.staff ? "\tstaff" : "");
            return 0;
        case serve::ServeOptions::Command::DisableClient:
            if (!clients.disable(options.client)) {
                printError(QStringLiteral("there is no client named \"%1\"").arg(options.client));
                return 1;
            }
            return 0;
        case serve::ServeOptions::Command::Serve:
            break;
    }
    return 1;
}

int serveRequests(const serve::ServeOptions& options, const QString& connectionString) {
    const QByteArray key = serve::TicketKey::load(
        options.keyFile.isEmpty() ? serve::TicketKey::defaultFile() : options.keyFile);
    serve::ServiceSettings settings;
    settings.connectionString = connectionString;
    settings.ticketLifetime = std::chrono::seconds(options.ticketLifetime);
    settings.frameOrigins = serve::FrameOrigins::parse(options.allowedOrigins);
    settings.actionLifetime = std::chrono::seconds(options.actionLifetime);
    serve::Service service(std::move(settings), key);
    serve::installRoutes(service.router());

    serve::HttpLimits limits;
    limits.maxConnections = options.maxConnections;
    limits.requestTimeout = std::chrono::seconds(options.requestTimeout);

    // Each worker opens its connection when it starts, so the first requests find it open.
    serve::WorkerPool pool(options.workers, [&service](int) {
        auto worker = std::make_unique<serve::Worker>(service);
        try {
            worker->database().connection();
        } catch (const plat::RuntimeError& e) {
            printError(e.description() + QStringLiteral(" (opened again at the next request)"));
        }
        return worker;
    });
    serve::HttpServer server(
        options.host.toStdString(), options.port, limits,
        [&pool](std::shared_ptr<serve::Request> request, serve::HttpServer::Reply reply) {
            const bool queued = pool.submit(
                [request, reply](serve::Worker& worker) { reply(worker.answer(*request)); });
            if (!queued)
                reply(serve::Response::error(503, QStringLiteral("the service is stopping")));
        },
        serve::logRequest);
    std::fprintf(stderr, "listening on %s\n", server.address().c_str());
    std::fflush(stderr);
    server.run();
    // Every connection has ended; the workers end their database sessions.
    pool.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Signals are taken by the server; a write to a closed connection is an error, not a death.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    serve::ServeOptions options;
    QString message;
    switch (options.parse(QCoreApplication::arguments(), message)) {
        case serve::ServeOptions::Outcome::Help:
            std::fputs(message.toLocal8Bit().constData(), stdout);
            return 0;
        case serve::ServeOptions::Outcome::Invalid:
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            return 2;
        case serve::ServeOptions::Outcome::Run:
            break;
    }
    const QString connectionString = options.connectionString(options.password());
    // The database is checked before anything else: a wrong source or a database without the
    // client table stops the service at once.
    try {
        serve::ServiceDatabase database(connectionString);
        database.connection();
        try {
            database.query(QStringLiteral("select count(*) from dbo.tkiv_ApiClients"));
        } catch (const plat::RuntimeError& e) {
            printError(e.description());
            printError(
                QStringLiteral("the API clients table cannot be read: run the install script "
                               "KIV_install.sql on this database"));
            return 1;
        }
        if (options.command != serve::ServeOptions::Command::Serve)
            return manageClients(options, database);
    } catch (const plat::RuntimeError& e) {
        printError(e.description());
        return 1;
    }
    try {
        return serveRequests(options, connectionString);
    } catch (const std::exception& e) {
        printError(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
