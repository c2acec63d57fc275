/*
 * Checks the traffic between a control and its host in both directions. Outward, the control
 * raises events that reach the host's sink as a numeric id and a list of Values, and the sink can
 * answer by writing into that list. Inward, the host calls the control's methods by name through
 * call. A probe control and a recording sink stand at the two ends.
 */
#include "platform/XtenderControl.h"

#include <gtest/gtest.h>

#include "platform/XtenderEvent.h"

using plat::Value;

namespace {

// A control that raises each protocol event on request.
class ProbeControl : public plat::XtenderControl {
  public:
    QString answer;
    int inits = 0;
    QStringList notices;
    bool listens = true;

    // Raises the events in the order of their ids, 1 to 6, which the test below relies on.
    void XtenderInit() override {
        ++inits;
        answer = raiseGetValue("lvSession.CurrentId");
        raiseSetValue("Field", "V");
        raiseNotify("nOther", "1", "2", "3", "4");
        raiseRegisterForNotice("nNewId");
        raiseSetWindowTitle("Norvale");
        raiseCloseSelf();
    }
    bool offersNotifyListener() const override { return listens; }
    void NotifyListener(const QString& n, const QString& a1, const QString& a2, const QString& a3,
                        const QString& a4) override {
        // Arguments left out by the caller arrive empty, so a name and one argument are noted as
        // "nNewId|1|||".
        notices << QStringList{n, a1, a2, a3, a4}.join('|');
    }
};

struct Raised {
    int id;
    std::vector<Value> args;
};

class RecordingSink : public plat::HostEventSink {
  public:
    std::vector<Raised> raised;
    void controlEvent(plat::XtenderControl&, int id, std::vector<Value>& args) override {
        // The copy is taken before the answer is written, so the record shows what the control
        // sent, with the second GetValue argument still empty.
        raised.push_back({id, args});
        // args is a reference, so this write is what the control gets back as its answer.
        if (id == static_cast<int>(plat::XtenderEvent::GetValue)) args[1] = Value("1001");
    }
};

}  // namespace

TEST(XtenderControl, RaisesTheSixEventsByTheirIds) {
    ProbeControl control;
    RecordingSink sink;
    control.setHostEventSink(&sink);
    control.call("XtenderInit");

    ASSERT_EQ(sink.raised.size(), 6u);
    const std::vector<int> ids{1, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(sink.raised[i].id, ids[i]) << i;
    // GetValue passes an empty by-reference Value and reads back what the host wrote.
    EXPECT_EQ(sink.raised[0].args, (std::vector<Value>{"lvSession.CurrentId", QString()}));
    EXPECT_EQ(control.answer, "1001");
    EXPECT_EQ(sink.raised[1].args, (std::vector<Value>{"Field", "V"}));
    EXPECT_EQ(sink.raised[2].args, (std::vector<Value>{"nOther", "1", "2", "3", "4"}));
    EXPECT_EQ(sink.raised[3].args, (std::vector<Value>{"nNewId"}));
    EXPECT_EQ(sink.raised[4].args, (std::vector<Value>{"Norvale"}));
    EXPECT_TRUE(sink.raised[5].args.empty());
}

// No sink is set, so the raised events must pass without a crash and GetValue must yield empty
// text.
TEST(XtenderControl, WithoutAHostEventsGoNowhereAndGetValueIsEmpty) {
    ProbeControl control;
    control.XtenderInit();
    EXPECT_EQ(control.answer, "");
}

TEST(XtenderControl, OffersTheProtocolMethodsByName) {
    ProbeControl control;
    EXPECT_EQ(control.call("test"), Value(1));
    control.call("NotifyListener", {"nNewId", "1"});
    EXPECT_EQ(control.notices, QStringList{"nNewId|1|||"});

    control.listens = false;  // the icon preview does not offer NotifyListener
    try {
        control.call("NotifyListener", {"nNewId"});
        FAIL() << "no error raised";
    } catch (const plat::RuntimeError& e) {
        // The same number that RuntimeError::notSupported carries.
        EXPECT_EQ(e.number(), 438);
    }
    // Method names ignore case, as "test" worked above, and switching off NotifyListener leaves
    // this method available.
    EXPECT_EQ(control.call("Test"), Value(1));
}
