#pragma once
// The controls a shared library offers by class identity, and the entry points through which a
// host lists and creates them (PLAT_CONTROL_LIBRARY_ENTRY_POINTS).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ActiveControl.h"
#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT ControlClassTable {
  public:
    using Creator = std::function<ActiveControl*(QWidget* parent)>;
    struct Entry {
        QString classId;
        Creator create;
    };

    explicit ControlClassTable(std::vector<Entry> entries);

    QStringList classIds() const;
    // Creates the control or returns null for an unknown class identity.
    ActiveControl* create(const QString& classId, QWidget* parent);
    // True while no control created through this table is alive.
    bool canUnload() const { return live_ == 0; }

  private:
    std::vector<Entry> entries_;
    int live_ = 0;
};

}  // namespace plat

// Defines <Prefix>_ClassIds (a NUL-separated list ending in an empty entry),
// <Prefix>_CreateControl and <Prefix>_CanUnloadNow for a library's class table.
#define PLAT_CONTROL_LIBRARY_ENTRY_POINTS(Prefix, tableExpr)                            \
    extern "C" __attribute__((visibility("default"))) const char* Prefix##_ClassIds() { \
        static const QByteArray ids =                                                   \
            (tableExpr).classIds().join(QChar(0)).toUtf8() + QByteArray(2, '\0');       \
        return ids.constData();                                                         \
    }                                                                                   \
    extern "C" __attribute__((visibility("default")))                                   \
    plat::ActiveControl* Prefix##_CreateControl(const char* classId, QWidget* parent) { \
        return (tableExpr).create(QString::fromUtf8(classId), parent);                  \
    }                                                                                   \
    extern "C" __attribute__((visibility("default"))) int Prefix##_CanUnloadNow() {     \
        return (tableExpr).canUnload() ? 1 : 0;                                         \
    }
