#pragma once
// Automation objects created by ProgID. The application, plug-ins or tests register the
// ProgIDs they provide; creating an unregistered one raises 429.
#include <QString>
#include <functional>
#include <memory>

#include "Dispatchable.h"
#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT AutomationRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Dispatchable>()>;

    static void registerProgId(const QString& progId, Factory factory);
    static void unregisterProgId(const QString& progId);
    // Creates an object; raises 429 "ActiveX component can't create object" when the ProgID is
    // not registered or its factory gives nothing.
    static std::shared_ptr<Dispatchable> create(const QString& progId);
};

}  // namespace plat
