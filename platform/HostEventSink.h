#pragma once
// What a host implements to receive a control's events.
#include <vector>

#include "PlatformExport.h"
#include "Value.h"

namespace plat {

class XtenderControl;

class PLATFORM_EXPORT HostEventSink {
  public:
    virtual ~HostEventSink();
    // `eventId` is one of XtenderEvent; arguments passed by reference may be written (GetValue's
    // Value, index 1).
    virtual void controlEvent(XtenderControl& source, int eventId, std::vector<Value>& args) = 0;
};

}  // namespace plat
