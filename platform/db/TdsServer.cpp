/*
 * Turns a data source into the server part of an ODBC connection string for FreeTDS. The
 * configuration file is located and read into sections, and the name is then looked up there: a
 * known section is passed on by name, while any other name is taken apart into server and port
 * here. Section names and keys are stored in lower case, and the lookups lower theirs to match.
 * The encryption level comes from the caller, the file or a default, in that order.
 */
#include "TdsServer.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace plat::db {

QString tdsEncryptionLevel(const QString& text) {
    const QString level = text.trimmed().toLower();
    if (level == QLatin1String("off") || level == QLatin1String("request") ||
        level == QLatin1String("require"))
        return level;
    // Empty stands for "no level given", so an unknown word falls through to the next source of
    // the level.
    return {};
}

QString FreeTdsConf::path() {
    QStringList candidates;
    const QByteArray named = qgetenv("FREETDSCONF");
    if (!named.isEmpty()) candidates << QString::fromLocal8Bit(named);
    candidates << QDir::homePath() + QStringLiteral("/.freetds.conf")
               << QStringLiteral("/etc/freetds/freetds.conf");
    // The first file that exists wins; a path in the environment variable that does not exist is
    // passed over without an error.
    for (const QString& candidate : candidates)
        if (QFile::exists(candidate)) return candidate;
    return {};
}

FreeTdsConf FreeTdsConf::read(const QString& path) {
    FreeTdsConf conf;
    QFile file(path);
    // An unreadable file gives the same result as none: no sections, so every name is treated as a
    // server.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return conf;
    QTextStream in(&file);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            // Naming the key creates the entry, so that a section without any settings is still
            // found by hasSection.
            conf.sections_[section];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || section.isEmpty()) continue;
        // Splits at the first "=", so the value may contain more of them. A key given twice keeps
        // its last value, and a section that appears again adds to the earlier one.
        conf.sections_[section][line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
    }
    return conf;
}

bool FreeTdsConf::hasSection(const QString& name) const {
    const QString key = name.trimmed().toLower();
    // [global] holds defaults for all servers, so a data source called "global" is not taken for
    // an entry of the file.
    return key != QLatin1String("global") && sections_.count(key) != 0;
}

QString FreeTdsConf::value(const QString& section, const QString& key) const {
    const auto s = sections_.find(section.toLower());
    if (s == sections_.end()) return {};
    const auto v = s->second.find(key.toLower());
    return v == s->second.end() ? QString() : v->second;
}

namespace {

// A value inside an ODBC connection string, braced only when it must be.
QString odbcValue(const QString& value) {
    // A semicolon would end the value early, and outer spaces could be lost. Within braces a
    // closing brace is doubled: a;b}c becomes {a;b}}c}.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')) && value.trimmed() == value)
        return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

}  // namespace

QString tdsServerSettings(const QString& dataSource, const FreeTdsConf& conf,
                          const QString& level) {
    const QString name = dataSource.trimmed();
    if (conf.hasSection(name)) {
        QString s = QStringLiteral("Servername=") + odbcValue(name);
        // Without a level nothing is added, which leaves the encryption setting to the
        // configuration file.
        if (!level.isEmpty()) s += QStringLiteral(";Encryption=") + level;
        return s;
    }
    QString s;
    const qsizetype comma = name.lastIndexOf(QLatin1Char(','));
    // A named instance (host\name) gets no port. Otherwise "db1, 1444" gives Server=db1;Port=1444,
    // and a plain name gets the default port.
    if (name.contains(QLatin1Char('\\')))
        s = QStringLiteral("Server=") + odbcValue(name);
    else if (comma > 0)
        s = QStringLiteral("Server=") + odbcValue(name.left(comma).trimmed()) +
            QStringLiteral(";Port=") + odbcValue(name.mid(comma + 1).trimmed());
    else
        s = QStringLiteral("Server=") + odbcValue(name) + QStringLiteral(";Port=") +
            QString::number(kSqlServerPort);
    // FreeTDS reads no freetds.conf for these forms, so [global]'s level is carried over here:
    // a site that requires encryption there gets it on these connections too.
    QString effective = level;
    // The file's value passes through the same check as the caller's, so an unknown word there
    // also ends in "request".
    if (effective.isEmpty())
        effective =
            tdsEncryptionLevel(conf.value(QStringLiteral("global"), QStringLiteral("encryption")));
    if (effective.isEmpty()) effective = QStringLiteral("request");
    return s + QStringLiteral(";Encryption=") + effective;
}

}  // namespace plat::db
