// kiv-sql: runs SQL batches through the database client and prints their results, in the manner
// of SQL Server's command-line tool. See SqlToolOptions::helpText for the command line.
// The password comes from KIV_SQL_PASSWORD or a prompt without echo, never from the command line.
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

#include "ResultWriter.h"
#include "SqlTool.h"
#include "SqlToolOptions.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

// The scripts to run: -Q's text, each -i file, or standard input. A file that cannot be read is
// reported and gives false.
bool readScripts(const SqlToolOptions& options, QStringList& scripts, QTextStream& errors) {
    if (options.haveQuery) {
        scripts << options.query;
        return true;
    }
    if (options.inputFiles.isEmpty()) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return false;
        scripts << QString::fromUtf8(in.readAll());
        return true;
    }
    for (const QString& name : options.inputFiles) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) {
            errors << "Msg 2: Cannot read " << name << '\n';
            return false;
        }
        scripts << QString::fromUtf8(f.readAll());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QFile standardError;
    standardError.open(stderr, QIODevice::WriteOnly);
    QTextStream errors(&standardError);

    SqlToolOptions options;
    QString message;
    switch (options.parse(arguments, message)) {
        case SqlToolOptions::Outcome::Help: {
            QFile standardOutput;
            standardOutput.open(stdout, QIODevice::WriteOnly);
            QTextStream(&standardOutput) << message;
            return 0;
        }
        case SqlToolOptions::Outcome::Invalid:
            errors << message << '\n';
            return 2;
        case SqlToolOptions::Outcome::Run:
            break;
    }

    if (options.create) {
        try {
            plat::db::EmbeddedEngine::createDatabase(options.server);
        } catch (const plat::RuntimeError& e) {
            return SqlTool::report(e, nullptr, errors);
        }
        return 0;
    }

    QStringList scripts;
    if (!readScripts(options, scripts, errors)) return 1;

    QFile output;
    const bool opened = options.outputFile.isEmpty()
                            ? output.open(stdout, QIODevice::WriteOnly)
                            : (output.setFileName(options.outputFile),
                               output.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (!opened) {
        errors << "Msg 2: Cannot write " << options.outputFile << '\n';
        return 1;
    }
    QTextStream out(&output);

    const QString connectionString = options.connectionString(options.password());
    auto connection = plat::db::ConnectionFactory::create();
    connection->setConnectionTimeout(30);
    connection->setCommandTimeout(0);
    try {
        connection->open(connectionString);
    } catch (const plat::RuntimeError& e) {
        return SqlTool::report(e, connection.get(), errors);
    }
    ResultWriter writer(out, options);
    SqlTool tool(*connection, writer, errors);
    int status = 0;
    // A file's end closes its last batch.
    for (const QString& script : scripts)
        if ((status = tool.run(script)) != 0) break;
    out.flush();
    connection->close();
    return status;
}
