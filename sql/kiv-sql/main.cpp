// kiv-sql: runs SQL batches through the database client and prints their results, in the manner
// of SQL Server's command-line tool.
//   kiv-sql -S DATA_SOURCE [-d DATABASE] [-U LOGIN] (-Q TEXT | -i FILE | standard input)
//   kiv-sql --create -S FILE
// The password comes from KIV_SQL_PASSWORD or a prompt without echo. Scripts are split into
// batches at lines that hold only "go". Each batch's row set is printed as a header line of
// column names and tab-separated rows; NULL prints as NULL. A failure prints
// "Msg <number>: <description>" on standard error, stops the run and gives exit status 1.
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/EmbeddedEngine.h"
#include "platform/db/SqlScript.h"

namespace {

int usage() {
    std::fputs(
        "usage: kiv-sql -S DATA_SOURCE [-d DATABASE] [-U LOGIN] (-Q TEXT | -i FILE | < FILE)\n"
        "       kiv-sql --create -S FILE\n"
        "The password is read from KIV_SQL_PASSWORD, or asked for when -U is given.\n",
        stderr);
    return 2;
}

QString readPassword() {
    if (const char* env = std::getenv("KIV_SQL_PASSWORD")) return QString::fromLocal8Bit(env);
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return {};
    std::fputs("Password: ", tty);
    std::fflush(tty);
    termios old{};
    const bool haveTerm = tcgetattr(fileno(tty), &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char buffer[1024] = {};
    const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (haveTerm) tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    std::string text = got ? buffer : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::memset(buffer, 0, sizeof buffer);
    return QString::fromLocal8Bit(text.c_str());
}

void printRowSet(plat::db::RowSet& rs, QTextStream& out) {
    if (!rs.isOpen()) return;
    QStringList header;
    for (int c = 0; c < rs.fieldCount(); ++c) header << rs.fieldName(c);
    out << header.join(QLatin1Char('\t')) << '\n';
    while (!rs.eof()) {
        QStringList cells;
        for (int c = 0; c < rs.fieldCount(); ++c) {
            const plat::Value& v = rs.value(c);
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toText());
        }
        out << cells.join(QLatin1Char('\t')) << '\n';
        rs.moveNext();
    }
    out.flush();
}

int report(const plat::RuntimeError& e, plat::db::Connection* connection) {
    // The server's own error number when the driver gave one, else the client's.
    long number = e.number();
    if (connection) {
        for (const auto& m : connection->errors())
            if (m.number > 0) {
                number = m.number;
                break;
            }
    }
    std::cerr << "Msg " << number << ": " << e.description().toStdString() << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QString server, database, login, query, inputFile;
    bool create = false, haveQuery = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> QString {
            if (i + 1 >= argc) return {};
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (a == "-S")
            server = next();
        else if (a == "-d")
            database = next();
        else if (a == "-U")
            login = next();
        else if (a == "-Q") {
            query = next();
            haveQuery = true;
        } else if (a == "-i")
            inputFile = next();
        else if (a == "--create")
            create = true;
        else if (a == "-h" || a == "--help")
            return usage(), 0;
        else
            return usage();
    }
    if (server.isEmpty()) return usage();

    if (create) {
        try {
            plat::db::EmbeddedEngine::createDatabase(server);
        } catch (const plat::RuntimeError& e) {
            return report(e, nullptr);
        }
        return 0;
    }

    QString script;
    if (haveQuery) {
        script = query;
    } else if (!inputFile.isEmpty()) {
        QFile f(inputFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::cerr << "Msg 2: Cannot read " << inputFile.toStdString() << std::endl;
            return 1;
        }
        script = QString::fromUtf8(f.readAll());
    } else {
        QTextStream in(stdin);
        script = in.readAll();
    }

    const QString password =
        login.isEmpty() && !std::getenv("KIV_SQL_PASSWORD") ? QString() : readPassword();
    const QString connectionString =
        QStringLiteral("Provider=MSDASQL;Application Name=KIV;Data Source=") +
        plat::db::ConnectionString::quoteValue(server) + QStringLiteral(";Initial Catalog=") +
        plat::db::ConnectionString::quoteValue(database) + QStringLiteral(";User ID=") +
        plat::db::ConnectionString::quoteValue(login) + QStringLiteral(";Password=") +
        plat::db::ConnectionString::quoteValue(password);
    auto connection = plat::db::ConnectionFactory::create();
    connection->setConnectionTimeout(30);
    connection->setCommandTimeout(0);
    try {
        connection->open(connectionString);
    } catch (const plat::RuntimeError& e) {
        return report(e, connection.get());
    }
    QTextStream out(stdout);
    const QStringList batches =
        haveQuery ? QStringList{script} : plat::db::SqlScript::batches(script);
    for (const QString& batch : batches) {
        try {
            plat::db::RowSet rs = connection->execute(batch, plat::db::CommandOptions::Text);
            printRowSet(rs, out);
        } catch (const plat::RuntimeError& e) {
            return report(e, connection.get());
        }
    }
    connection->close();
    return 0;
}
