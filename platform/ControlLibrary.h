#pragma once
// Host side of the control libraries: loads a library by name ("KIV", "KIVDetail"), lists the
// class identities it offers and creates controls by class identity.
#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>

#include "ActiveControl.h"
#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT ControlLibrary {
  public:
    // `name` is the library's base name; it is looked up beside the running program first.
    explicit ControlLibrary(const QString& name);
    ~ControlLibrary();

    bool load();
    QString errorString() const;
    const QString& name() const { return name_; }
    QStringList classIds() const;
    ActiveControl* create(const QString& classId, QWidget* parent) const;
    bool canUnloadNow() const;

    // Loads both system libraries and creates `classId` ("KIV.ctlKIV", ...) from the one whose
    // name is its first part; null when that is impossible.
    static ActiveControl* createByClassId(const QString& classId, QWidget* parent,
                                          QString* error = nullptr);

  private:
    QString name_;
    std::unique_ptr<QLibrary> lib_;
    const char* (*classIds_)() = nullptr;
    ActiveControl* (*create_)(const char*, QWidget*) = nullptr;
    int (*canUnload_)() = nullptr;
};

}  // namespace plat
