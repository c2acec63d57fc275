/*
 * Creates a throwaway database file on the embedded engine and runs SQL against it for tests. The
 * constructor makes the file and, unless told otherwise, installs the scripts; script files and
 * parameter changes all end in exec, and scalar reads through query. Both exec and query open a
 * connection of their own, so only what is stored in the file carries over from one call to the
 * next.
 */
#include "support/EmbeddedDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/RuntimeError.h"
#include "platform/db/ClientConnection.h"
#include "platform/db/EmbeddedEngine.h"
#include "platform/db/SqlScript.h"

namespace test {
namespace {

// The scripts live in the source tree; this file's own path locates it.
QString sourceRoot() {
    // Goes up two folders from this one: /src/tests/support becomes /src. If the compiler was
    // given a relative path, the result depends on the working directory of the test.
    return QDir::cleanPath(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() +
                           QStringLiteral("/../.."));
}

}  // namespace

EmbeddedDatabase::EmbeddedDatabase(Install install) {
    if (!dir_.isValid())
        throw plat::RuntimeError(75, QStringLiteral("Path/File access error: no temporary folder"));
    path_ = dir_.filePath(QStringLiteral("kiv.db"));
    plat::db::EmbeddedEngine::createDatabase(path_);
    // If a script throws, construction ends there, and the finished dir_ member still removes the
    // temporary folder. With Install::Nothing the database is created but no script is run.
    if (install == Install::All) {
        runScript(QStringLiteral("host_tables.sql"));
        runScript(QStringLiteral("KIV_install.sql"));
        runScript(QStringLiteral("KIV_fixed_text.sql"));
    }
}

EmbeddedDatabase::~EmbeddedDatabase() = default;

QString EmbeddedDatabase::connectionString() const {
    return QStringLiteral("Provider=MSDASQL;Application Name=KIV;Data Source=") + path_ +
           QStringLiteral(";Initial Catalog=;User ID=;Password=");
}

void EmbeddedDatabase::exec(const QString& script) const {
    plat::db::ClientConnection connection;
    connection.open(connectionString());
    // The batches share one connection and run in order. When one throws, the later ones are not
    // run.
    for (const QString& batch : plat::db::SqlScript::batches(script)) connection.execute(batch);
    connection.close();
}

void EmbeddedDatabase::runScript(const QString& fileName) const {
    const QString path = QFileInfo(fileName).isAbsolute()
                             ? fileName
                             : embeddedScriptDirectory() + QLatin1Char('/') + fileName;
    QFile file(path);
    // Text mode turns Windows line ends into plain line feeds, so the batches are split alike on
    // every platform.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw plat::RuntimeError(53, QStringLiteral("File not found: ") + path);
    exec(QString::fromUtf8(file.readAll()));
}

plat::db::RowSet EmbeddedDatabase::query(const QString& sql) const {
    plat::db::ClientConnection connection;
    connection.open(connectionString());
    // The rows are handed out after the connection is closed, so callers such as scalar read them
    // without it.
    plat::db::RowSet rs = connection.execute(sql);
    connection.close();
    return rs;
}

QString EmbeddedDatabase::scalar(const QString& sql) const {
    const plat::db::RowSet rs = query(sql);
    // A closed result, an empty one, a NULL and a stored empty string all come back as empty text;
    // use query to tell them apart.
    if (!rs.isOpen() || rs.eof()) return {};
    return rs.value(0).textOrEmpty();
}

void EmbeddedDatabase::setParameter(const QString& name, const QString& value) const {
    // Quotes the text for SQL and doubles the quotes inside it: O'Brien becomes 'O''Brien'.
    const auto literal = [](QString text) {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    };
    // Written as the host writes its table: KIV's procedure takes only KIV's own parameters.
    exec(QStringLiteral("insert or replace into dbo.System_Params (ParameterName, ShortValue) "
                        "values (") +
         literal(name) + QStringLiteral(", ") + literal(value) + QStringLiteral(")"));
}

// The host's version and checksum must equal the pair stored under KIV's names, so change them
// together.
void EmbeddedDatabase::acknowledgeHostChanges() const {
    setParameter(QStringLiteral("System_Control.Version"), QStringLiteral("20.2.65"));
    setParameter(QStringLiteral("System_Control.Checksum"), QStringLiteral("SAMPLE"));
    setParameter(QStringLiteral("PEVO.KIV.Imis_Version"), QStringLiteral("20.2.65"));
    setParameter(QStringLiteral("PEVO.KIV.Imis_Checksum"), QStringLiteral("SAMPLE"));
}

QString EmbeddedDatabase::sqlDirectory() {
    return sourceRoot() + QStringLiteral("/sql");
}

QString EmbeddedDatabase::embeddedScriptDirectory() {
    return sqlDirectory() + QStringLiteral("/embedded");
}

}  // namespace test
