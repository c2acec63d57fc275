// The embedded engine's T-SQL front end: any batch text ends in a result or an error, never in
// a crash or a hang. Each input runs on a fresh in-memory database holding the system's tables.
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/RuntimeError.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/EmbeddedEngine.h"
#include "platform/db/SqlScript.h"

namespace {

QStringList installBatches() {
    QStringList batches;
    for (const char* name : {"host_tables.sql", "KIV_install.sql"}) {
        QFile file(QStringLiteral(KIV_SOURCE_DIR "/sql/embedded/") + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly))
            batches += plat::db::SqlScript::batches(QString::fromUtf8(file.readAll()));
    }
    return batches;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QStringList install = installBatches();
    plat::db::EmbeddedEngine engine;
    std::vector<plat::db::DriverMessage> messages;
    // A private in-memory database; one second per batch stops a runaway query.
    engine.open(plat::db::ConnectionString(QStringLiteral("Data Source=file::memory:")), 1, 1,
                messages);
    for (const QString& batch : install) engine.execute(batch, messages);
    try {
        engine.execute(
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            messages);
    } catch (const plat::RuntimeError&) {
    }
    return 0;
}
