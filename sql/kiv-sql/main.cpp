// kiv-sql: runs SQL batches through the database client and prints their results as they
// arrive, in the manner of SQL Server's command-line tool; at a terminal it prompts for batches.
// See SqlToolOptions::helpText for the command line. The password comes from KIV_SQL_PASSWORD
// or a prompt without echo, never from the command line.
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <utility>
#include <vector>

#include "Console.h"
#include "ResultWriter.h"
#include "SqlTool.h"
#include "SqlToolOptions.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

// A script to run with the name its failures are reported under.
struct Script {
    QString origin;
    QString text;
};

QString readStandardInput() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(in.readAll());
}

// The scripts to run: -Q's text, each -i file ("-" standard input), or standard input when it
// is not a terminal. A file that cannot be read is reported and gives false.
bool readScripts(const SqlToolOptions& options, std::vector<Script>& scripts, QTextStream& errors) {
    if (options.haveQuery) {
        scripts.push_back({QStringLiteral("the -Q text"), options.query});
        return true;
    }
    if (options.inputFiles.isEmpty()) {
        scripts.push_back({QStringLiteral("standard input"), readStandardInput()});
        return true;
    }
    for (const QString& name : options.inputFiles) {
        if (name == QLatin1String("-")) {
            scripts.push_back({QStringLiteral("standard input"), readStandardInput()});
            continue;
        }
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) {
            errors << "Msg 2: Cannot read " << name << '\n';
            return false;
        }
        scripts.push_back({name, QString::fromUtf8(f.readAll())});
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

    // Typed at a terminal: batches are read line by line as they are typed.
    const bool typed = !options.haveQuery && options.inputFiles.isEmpty() && isatty(0) != 0;
    std::vector<Script> scripts;
    if (!typed && !readScripts(options, scripts, errors)) return 1;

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
    if (typed) {
        status = Console(tool, Console::terminal(), options.stopOnError).run();
    } else {
        // A file's end closes its last batch; the first failure ends the run.
        for (const Script& script : scripts)
            if ((status = tool.run(script.text, script.origin)) != 0) break;
    }
    out.flush();
    connection->close();
    return status;
}
