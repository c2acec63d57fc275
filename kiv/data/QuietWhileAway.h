#pragma once
// While one lives on this thread (the panel's refresh), the data module does not report again
// that the database is away: only the first failure that says so is reported. Outside, every
// failure is reported, so that a save or an action that did not run is always told.
#include "kiv/KIVExport.h"

namespace modSubroutines {

class KIV_EXPORT QuietWhileAway {
  public:
    QuietWhileAway();
    ~QuietWhileAway();
    QuietWhileAway(const QuietWhileAway&) = delete;
    QuietWhileAway& operator=(const QuietWhileAway&) = delete;
};

}  // namespace modSubroutines
