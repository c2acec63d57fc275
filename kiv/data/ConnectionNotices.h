#pragma once
// What the shared connection, its start-up checks and the parameter cache have to tell the
// user, and the one question they ask. The data module only calls these; the controls show
// them (their message boxes, kiv/panel/ConnectionBoxes, are the default once the library is
// loaded). Without any, nothing is shown and the question is answered No.
#include <QString>

#include "kiv/KIVExport.h"

namespace modSubroutines {

class KIV_EXPORT ConnectionNotices {
  public:
    virtual ~ConnectionNotices();
    // The opening succeeded but the driver's first message, `number` (above 0) and its masked
    // `description`, refuses the connection.
    virtual void refusedByDriver(long number, const QString& description) = 0;
    // The server or the product's own objects are missing; the connection is refused.
    virtual void missingObjects() = 0;
    // The connection was lost and could not be opened again.
    virtual void connectionLost() = 0;
    // The system parameters could not be read (the failure itself was reported before).
    virtual void systemParamsUnreadable() = 0;
    // The host's version or checksum changed since an administrator last acknowledged it: the
    // reminder for a user below administrator level.
    virtual void hostChangeReminder() = 0;
    // The same for an administrator: whether to clear the reminder now.
    virtual bool clearHostChangeReminder() = 0;
    // A newer version of the libraries (`recorded`) ran on this database than the running one.
    virtual void newerVersionInUse(const QString& running, const QString& recorded) = 0;
};

// The notices of the data module: those the controls set, else none (nothing shown, No).
KIV_EXPORT ConnectionNotices& connectionNotices();
// Sets the default of every thread (the controls do so when the library is loaded).
KIV_EXPORT void SetDefaultConnectionNotices(ConnectionNotices* notices);

}  // namespace modSubroutines
