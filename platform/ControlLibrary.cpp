/*
 * Turns a class identity into a control by way of a shared library found at run time.
 * createByClassId picks the library from the identity, load opens it and resolves its three entry
 * points, and create passes the request on. Before load has run, classIds gives an empty list and
 * create gives null.
 */
#include "ControlLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>

namespace plat {

ControlLibrary::ControlLibrary(const QString& name) : name_(name) {}

ControlLibrary::~ControlLibrary() = default;  // libraries stay loaded for the process

bool ControlLibrary::load() {
    // A set create_ marks a completed load, so repeated calls return at once and keep the resolved
    // pointers.
    if (create_) return true;
    // Beside the program in a build tree; in the installed libraries' folder, at the same place
    // relative to the program as the programs' run path; else wherever the system loader looks.
    const QString fileName = QStringLiteral("/lib") + name_ + QStringLiteral(".so");
    const QString programDir = QCoreApplication::applicationDirPath();
    QString path = name_;
    for (const QString& candidate :
         {programDir + fileName,
          programDir + QStringLiteral("/" KIV_LIBDIR_FROM_BINDIR) + fileName})
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    lib_ = std::make_unique<QLibrary>(path);
    if (!lib_->load()) return false;
    const QByteArray p = name_.toUtf8();
    classIds_ = reinterpret_cast<const char* (*)()>(lib_->resolve(p + "_ClassIds"));
    create_ = reinterpret_cast<ActiveControl* (*)(const char*, QWidget*)>(
        lib_->resolve(p + "_CreateControl"));
    canUnload_ = reinterpret_cast<int (*)()>(lib_->resolve(p + "_CanUnloadNow"));
    if (!classIds_ || !create_ || !canUnload_) {
        // Clearing the mark makes the next call try again instead of reporting success with an
        // entry point absent.
        create_ = nullptr;
        return false;
    }
    return true;
}

QString ControlLibrary::errorString() const {
    return lib_ ? lib_->errorString() : QStringLiteral("not loaded");
}

QStringList ControlLibrary::classIds() const {
    QStringList ids;
    if (!classIds_) return ids;
    // Each step skips one name and its NUL: with the names A and B, p visits A, then B, then stops
    // at the empty entry.
    for (const char* p = classIds_(); *p; p += qstrlen(p) + 1) ids << QString::fromUtf8(p);
    return ids;
}

ActiveControl* ControlLibrary::create(const QString& classId, QWidget* parent) const {
    return create_ ? create_(classId.toUtf8().constData(), parent) : nullptr;
}

bool ControlLibrary::canUnloadNow() const {
    return canUnload_ && canUnload_() != 0;
}

ActiveControl* ControlLibrary::createByClassId(const QString& classId, QWidget* parent,
                                               QString* error) {
    static std::map<QString, std::unique_ptr<ControlLibrary>> libraries;
    // "KIV.ctlKIV" gives "KIV"; an identity without a dot is itself the library name. The static
    // map keeps one loader per name for later calls.
    const QString libName = classId.section(QLatin1Char('.'), 0, 0);
    auto& lib = libraries[libName];
    if (!lib) lib = std::make_unique<ControlLibrary>(libName);
    if (!lib->load()) {
        if (error) *error = lib->errorString();
        return nullptr;
    }
    ActiveControl* control = lib->create(classId, parent);
    if (!control && error) *error = QStringLiteral("class not offered: ") + classId;
    return control;
}

}  // namespace plat
