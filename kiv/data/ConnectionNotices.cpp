#include "ConnectionNotices.h"

#include <atomic>

namespace modSubroutines {
namespace {

// Shows nothing and answers No.
class NoNotices : public ConnectionNotices {
  public:
    void refusedByDriver(long, const QString&) override {}
    void missingObjects() override {}
    void connectionLost() override {}
    void systemParamsUnreadable() override {}
    void hostChangeReminder() override {}
    bool clearHostChangeReminder() override { return false; }
    void newerVersionInUse(const QString&, const QString&) override {}
};

// Set once when the library loads, read by every thread.
std::atomic<ConnectionNotices*> g_default{nullptr};

}  // namespace

ConnectionNotices::~ConnectionNotices() = default;

ConnectionNotices& connectionNotices() {
    if (ConnectionNotices* d = g_default.load()) return *d;
    static NoNotices none;
    return none;
}

void SetDefaultConnectionNotices(ConnectionNotices* notices) {
    g_default.store(notices);
}

}  // namespace modSubroutines
