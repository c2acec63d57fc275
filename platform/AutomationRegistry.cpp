/*
 * Keeps one table of factories keyed by lower-cased ProgID, so letter case never matters; a mutex
 * guards each access to it.
 */
#include "AutomationRegistry.h"

#include <QHash>
#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
QHash<QString, AutomationRegistry::Factory>& factories() {
    static QHash<QString, AutomationRegistry::Factory> f;
    return f;
}
}  // namespace

void AutomationRegistry::registerProgId(const QString& progId, Factory factory) {
    std::lock_guard lock(g_mutex);
    factories().insert(progId.toLower(), std::move(factory));
}

void AutomationRegistry::unregisterProgId(const QString& progId) {
    std::lock_guard lock(g_mutex);
    factories().remove(progId.toLower());
}

std::shared_ptr<Dispatchable> AutomationRegistry::create(const QString& progId) {
    Factory factory;
    {
        // Only the copying of the factory is locked. It runs after the lock is released, so it may
        // itself call the registry; std::mutex is not recursive.
        std::lock_guard lock(g_mutex);
        factory = factories().value(progId.toLower());
    }
    std::shared_ptr<Dispatchable> object = factory ? factory() : nullptr;
    if (!object) throw RuntimeError::cannotCreateObject();
    return object;
}

}  // namespace plat
