#pragma once
// Opening a file, program or address on Linux with the results of the Windows shell: addresses
// with a scheme and documents go to the desktop's opener; executables start directly, detached,
// with the parameter text split into arguments. Nothing ever passes through a shell, so no
// character of a parameter can run anything.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT ShellLauncher {
  public:
    // Result codes, as the Windows shell reports them; greater than 32 is success.
    static constexpr long kSuccess = 42;
    static constexpr long kOutOfMemory = 0;
    static constexpr long kFileNotFound = 2;
    static constexpr long kPathNotFound = 3;
    static constexpr long kAccessDenied = 5;
    static constexpr long kBadFormat = 11;
    static constexpr long kNoAssociation = 31;

    // Opens an address or document; true when a handler took it.
    using Opener = std::function<bool(const QUrl&)>;
    // Starts a program detached; returns an empty text on success, otherwise why it failed.
    using Starter = std::function<QString(const QString& program, const QStringList& arguments,
                                          const QString& workingDirectory)>;

    // Without arguments the desktop's opener (xdg-open through QDesktopServices) and QProcess.
    explicit ShellLauncher(Opener opener = {}, Starter starter = {});

    // `operation` "open" (or empty) opens; "explore" and "edit" are taken as "open" for
    // documents; any other verb has no handler. `showMode` has no effect on Linux.
    long open(const QString& operation, const QString& file, const QString& parameters,
              const QString& directory, int showMode) const;

    // True for "https://...", "mailto:..." or "file:..."; false for "C:\..." or plain paths.
    static bool hasScheme(const QString& file);

  private:
    long openAddress(const QString& file) const;
    long openPath(const QString& operation, const QString& file, const QString& parameters,
                  const QString& directory) const;

    Opener opener_;
    Starter starter_;
};

}  // namespace plat
