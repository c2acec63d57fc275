/*
 * Supplies the key for signing tickets, from the environment or from a file made on first use.
 * Creating and reading are separate steps: whichever instance creates the file, each one then
 * opens it again and reads its key through the same permission and length checks.
 */
#include "auth/TicketKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ServeError.h"
#include "auth/Tokens.h"

namespace serve {

namespace {

constexpr int kKeyBytes = 32;

// The minimum applies to the decoded bytes: 32 bytes take 44 base64 characters. A longer key is
// kept whole. Trimming drops the line end that load() writes.
QByteArray decodeKey(const QByteArray& text, const std::string& where) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed());
    if (!decoded || decoded.decoded.size() < kKeyBytes)
        throw serveError(where + " must hold the base64 text of at least 32 bytes");
    return decoded.decoded;
}

// Reads errno, so it describes the last system call that failed.
std::string systemError(const char* what, const QString& file) {
    return std::string(what) + " " + file.toStdString() + ": " + std::strerror(errno);
}

}  // namespace

QString TicketKey::defaultFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/norvale/kiv-serve.key");
}

QByteArray TicketKey::load(const QString& file) {
    const QByteArray setting = qgetenv("KIV_SERVE_TICKET_KEY");
    // A set variable wins outright: the file is then neither read nor created.
    if (!setting.isEmpty()) return decodeKey(setting, "KIV_SERVE_TICKET_KEY");

    const QByteArray path = QFile::encodeName(file);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().exists(folder)) {
        if (!QDir().mkpath(folder)) throw serveError(systemError("cannot make", folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // A new key is written to a file only its owner can read; O_EXCL: when another instance
    // made it at the same moment, its key is the one read below.
    const int made = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made >= 0) {
        // 44 characters and a line end, 45 bytes in all; a shorter write counts as failed.
        const QByteArray text = Tokens::randomBytes(kKeyBytes).toBase64() + QByteArrayLiteral("\n");
        const bool written = ::write(made, text.constData(), static_cast<size_t>(text.size())) ==
                             static_cast<ssize_t>(text.size());
        ::close(made);
        // A partial file must not stay: the next start would find it existing and try to read its
        // key from it.
        if (!written) {
            ::unlink(path.constData());
            throw serveError(systemError("cannot write", file));
        }
    } else if (errno != EEXIST) {
        throw serveError(systemError("cannot make", file));
    }

    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw serveError(systemError("cannot read", file));
    struct stat info {};
    // The mask covers all group and other bits: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and
    // is refused. Checking the open descriptor ensures that the file checked is the file read.
    if (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0) {
        ::close(fd);
        throw serveError("the key file " + file.toStdString() +
                                 " may be read by other users: make it 0600 (chmod 600)");
    }
    QByteArray text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(fd);
    return decodeKey(text, "the key file " + file.toStdString());
}

}  // namespace serve
