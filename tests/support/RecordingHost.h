#pragma once
// A test host for a control: answers GetValue from a map and records what the control raises.
#include <QString>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/HostEventSink.h"
#include "platform/XtenderEvent.h"

namespace test {

class RecordingHost : public plat::HostEventSink {
  public:
    std::map<QString, QString> values;
    std::vector<QString> reads;  // GetValue field names, in order
    std::vector<QString> titles;
    std::vector<QString> notices;  // RegisterForNotice names
    int closeSelf = 0;
    int otherEvents = 0;  // every event but GetValue, SetWindowTitle and CloseSelf

    void controlEvent(plat::XtenderControl&, int eventId, std::vector<plat::Value>& args) override {
        switch (static_cast<plat::XtenderEvent>(eventId)) {
            case plat::XtenderEvent::GetValue: {
                const QString field = args[0].textOrEmpty();
                reads.push_back(field);
                auto it = values.find(field);
                if (it != values.end()) args[1] = it->second;
                break;
            }
            case plat::XtenderEvent::SetWindowTitle:
                titles.push_back(args[0].textOrEmpty());
                break;
            case plat::XtenderEvent::CloseSelf:
                ++closeSelf;
                break;
            case plat::XtenderEvent::RegisterForNotice:
                notices.push_back(args[0].textOrEmpty());
                ++otherEvents;
                break;
            default:
                ++otherEvents;
                break;
        }
    }
    int readsOf(const QString& field) const {
        return static_cast<int>(std::count(reads.begin(), reads.end(), field));
    }
    QString title() const { return titles.empty() ? QString() : titles.back(); }
};

}  // namespace test
