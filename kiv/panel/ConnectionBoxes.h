#pragma once
// The message boxes in which the controls tell what the shared connection, its start-up checks
// and the parameter cache report (see modSubroutines::ConnectionNotices). They are every
// thread's default notices once the library is loaded.
#include "kiv/KIVExport.h"
#include "kiv/data/ConnectionNotices.h"

namespace kiv {

class KIV_EXPORT ConnectionBoxes : public modSubroutines::ConnectionNotices {
  public:
    void refusedByDriver(long number, const QString& description) override;
    void missingObjects() override;
    void connectionLost() override;
    void systemParamsUnreadable() override;
    void hostChangeReminder() override;
    bool clearHostChangeReminder() override;
    void newerVersionInUse(const QString& running, const QString& recorded) override;

    // The texts of the boxes above.
    static QString missingObjectsText();
    static const QString kLostConnection;
};

}  // namespace kiv
