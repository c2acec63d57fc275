#pragma once
// The key that signs browser tickets. It comes from the environment variable
// KIV_SERVE_TICKET_KEY (base64 of at least 32 bytes) when set, else from a key file, which is
// created with 32 random bytes, readable by its owner only (0600), when it does not exist.
// Every instance behind one load balancer must use the same key. The key never leaves the
// server.
#include <QByteArray>
#include <QString>

namespace serve {

class TicketKey {
  public:
    // The default key file: $XDG_CONFIG_HOME/norvale/kiv-serve.key (~/.config/... without it).
    static QString defaultFile();
    // The key from the environment or `file`. Throws plat::RuntimeError when the file cannot
    // be read or made, is open to other users than its owner, or holds too short a key.
    static QByteArray load(const QString& file);
};

}  // namespace serve
