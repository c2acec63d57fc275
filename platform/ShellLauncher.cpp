/*
 * Turns a shell-style open request into a Windows result code. open() cleans the target, checks
 * the directory and sends the request to openAddress() or openPath(), depending on whether the
 * target has a scheme. Both decide most failures from the file system first and then hand over to
 * opener_ or, for programs, to starter_. These two functions can be replaced through the
 * constructor, which lets the routing run without launching anything.
 */
#include "ShellLauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "ShellWords.h"

namespace plat {
namespace {

bool desktopOpen(const QUrl& url) {
    if (QDesktopServices::openUrl(url)) return true;
    // Platforms without desktop integration (offscreen) still have the desktop's opener.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without an opener the caller sees false, which becomes kNoAssociation.
    if (opener.isEmpty()) return false;
    QProcess process;
    process.setProgram(opener);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // True here means that the opener process started, not that it found a handler for the
    // address.
    return process.startDetached();
}

// A file runs as a program only when it is one (a binary or a script with "#!"); a document
// that merely carries the executable bit, as on shared drives, is opened instead.
bool isProgram(const QFileInfo& info) {
    if (!info.isFile() || !info.isExecutable()) return false;
    QFile file(info.absoluteFilePath());
    // The content decides, so an executable that cannot be read does not count as a program.
    // openPath() then treats it as a document and reports kAccessDenied for a document verb.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(4);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. A file shorter than the signature just fails to match.
    return head == QByteArray(
                       "\x7f"
                       "ELF",
                       4) ||
           head.startsWith("#!");
}

QString startDetached(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Left unset, the child starts in this process's current directory.
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    // Standard output belongs to the host (script mode prints its document there).
    process.setStandardOutputFile(QProcess::nullDevice());
    if (process.startDetached()) return {};
    const QString why = process.errorString();
    // An empty text means success to the caller, so a failure without a message still has to
    // return some words.
    return why.isEmpty() ? QStringLiteral("failed to start") : why;
}

QString unquoted(const QString& text) {
    const QString t = text.trimmed();
    // One pair of quotes is dropped and blanks inside it stay. The size test keeps a lone quote
    // from counting as both the opening and the closing one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

bool isOpenVerb(const QString& operation) {
    return operation.isEmpty() ||
           operation.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0;
}

bool isDocumentVerb(const QString& operation) {
    return isOpenVerb(operation) ||
           operation.compare(QLatin1String("explore"), Qt::CaseInsensitive) == 0 ||
           operation.compare(QLatin1String("edit"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// An empty function is replaced by the default here, so opener_ and starter_ can be called later
// without a check.
ShellLauncher::ShellLauncher(Opener opener, Starter starter)
    : opener_(opener ? std::move(opener) : Opener(desktopOpen)),
      starter_(starter ? std::move(starter) : Starter(startDetached)) {}

bool ShellLauncher::hasScheme(const QString& file) {
    // Two or more characters before the colon, so that a drive letter is not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return scheme.match(file.trimmed()).hasMatch();
}

long ShellLauncher::open(const QString& operation, const QString& file, const QString& parameters,
                         const QString& directory, int /*showMode*/) const {
    const QString target = unquoted(file);
    if (target.isEmpty()) return kFileNotFound;
    // Checked before the kind of target is known, so a missing directory fails the request even
    // for a web address that would not use it.
    if (!directory.isEmpty() && !QFileInfo(directory).isDir()) return kPathNotFound;
    if (hasScheme(target)) {
        if (!isDocumentVerb(operation)) return kNoAssociation;
        return openAddress(target);
    }
    return openPath(operation, target, parameters, directory);
}

long ShellLauncher::openAddress(const QString& file) const {
    const QUrl url(file, QUrl::TolerantMode);
    if (!url.isValid()) return kFileNotFound;
    // Only file addresses can be checked beforehand. One that exists goes to the opener even if it
    // is a program, since starter_ is used by openPath() alone.
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (!info.exists()) return info.dir().exists() ? kFileNotFound : kPathNotFound;
    }
    return opener_(url) ? kSuccess : kNoAssociation;
}

long ShellLauncher::openPath(const QString& operation, const QString& file,
                             const QString& parameters, const QString& directory) const {
    QFileInfo info(file);
    if (info.isRelative()) {
        // The given directory is tried before the search path, so a file there wins over an
        // installed program of the same name.
        const QString base = directory.isEmpty() ? QDir::currentPath() : directory;
        const QFileInfo local(QDir(base).filePath(file));
        if (local.exists()) {
            info = local;
        } else if (!file.contains(QLatin1Char('/'))) {
            // A bare program name is looked up on the search path, as the shell does.
            const QString found = QStandardPaths::findExecutable(file);
            // If the search finds nothing, the local path is kept so that the existence check
            // below can choose its code from that folder.
            info = QFileInfo(found.isEmpty() ? local.filePath() : found);
        } else {
            info = local;
        }
    }
    // The parent folder tells the two codes apart: a missing file in an existing folder is
    // kFileNotFound, a missing folder is kPathNotFound.
    if (!info.exists()) return info.dir().exists() ? kFileNotFound : kPathNotFound;

    if (isProgram(info)) {
        // Stricter than for documents: "edit" or "explore" on a program has no handler.
        if (!isOpenVerb(operation)) return kNoAssociation;
        const QString why =
            starter_(info.absoluteFilePath(), ShellWords::split(parameters), directory);
        if (why.isEmpty()) return kSuccess;
        // The first letter is left out so that both "Permission" and "permission" match. Other
        // start failures become kBadFormat.
        return why.contains(QLatin1String("ermission")) ? kAccessDenied : kBadFormat;
    }
    if (!isDocumentVerb(operation)) return kNoAssociation;
    if (!info.isReadable()) return kAccessDenied;
    return opener_(QUrl::fromLocalFile(info.absoluteFilePath())) ? kSuccess : kNoAssociation;
}

}  // namespace plat
