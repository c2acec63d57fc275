/*
 * Exercises calls by name on plat::Dispatchable objects and their creation through
 * plat::AutomationRegistry. Counter passes every call to one static table, which finds the member
 * and runs a lambda on the instance. The tests reach it through call, get and put, or through
 * invoke where the argument list matters, and errorNumber turns a raised error into a number to
 * compare. Registrations outlast the objects they create, so the last test removes its own.
 */
#include <gtest/gtest.h>

#include "platform/AutomationRegistry.h"
#include "platform/Dispatchable.h"

using plat::CallKind;
using plat::RuntimeError;
using plat::Value;

namespace {

class Counter : public plat::Dispatchable {
  public:
    int count = 0;
    QString label = "start";

    Value invoke(const QString& name, std::vector<Value>& args, CallKind kind) override {
        return table().invoke(*this, name, args, kind);
    }
    QStringList propertyNames() const override { return table().readable(); }

  private:
    // Built once on first use and shared by all instances, so the lambdas receive the Counter they
    // act on and must hold no state.
    static const plat::DispatchTable<Counter>& table() {
        static const auto t = plat::DispatchTable<Counter>()
                                  .method("Add",
                                          [](Counter& c, std::vector<Value>& a) {
                                              c.count += a.at(0).toInt32();
                                              a.at(0) = Value(c.count);  // by reference
                                              return Value(c.count);
                                          })
                                  .property(
                                      "Label", [](Counter& c) { return Value(c.label); },
                                      [](Counter& c, const Value& v) { c.label = v.toText(); })
                                  .property("Count", [](Counter& c) { return Value(c.count); });
        return t;
    }
};

// Gives 0 when nothing is raised. Other exception types pass through and fail the test.
long errorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(LateBinding, CallsMembersByNameWithoutRegardToCase) {
    Counter c;
    EXPECT_EQ(c.call("add", {Value(2)}), Value(2));
    // invoke takes the list by reference, so a named vector is needed to see what the callee
    // wrote.
    std::vector<Value> args{Value(3)};
    EXPECT_EQ(c.invoke("ADD", args, CallKind::Method), Value(5));
    EXPECT_EQ(args[0], Value(5));  // the callee wrote its by-reference argument
    c.put("label", Value("renamed"));
    EXPECT_EQ(c.get("Label"), Value("renamed"));
    EXPECT_EQ(c.call("Count"), Value(5));  // a property read as a method without arguments
    EXPECT_EQ(c.propertyNames(), (QStringList{"Label", "Count"}));
}

TEST(LateBinding, MissingMembersRaise438) {
    Counter c;
    EXPECT_EQ(errorNumber([&] { c.call("DoActionSQL", {Value("x")}); }), 438);
    EXPECT_EQ(errorNumber([&] { c.put("Count", Value(1)); }), 438);  // read-only
    // Label takes no arguments, so reading it with one counts as a missing member.
    std::vector<Value> extra{Value(1)};
    EXPECT_EQ(errorNumber([&] { c.invoke("Label", extra, CallKind::PropertyGet); }), 438);
}

TEST(LateBinding, AutomationObjectsComeFromTheRegistry) {
    EXPECT_EQ(errorNumber([] { plat::AutomationRegistry::create("Iwcltcp.TCAPI"); }), 429);

    plat::AutomationRegistry::registerProgId("Test.Counter",
                                             [] { return std::make_shared<Counter>(); });
    auto object = plat::AutomationRegistry::create("test.counter");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->call("Add", {Value(4)}), Value(4));

    // A factory that yields null must raise 429 as an unknown name does, so callers of create need
    // not test for null.
    plat::AutomationRegistry::registerProgId("Test.Broken", [] { return nullptr; });
    EXPECT_EQ(errorNumber([] { plat::AutomationRegistry::create("Test.Broken"); }), 429);
    plat::AutomationRegistry::unregisterProgId("Test.Counter");
    plat::AutomationRegistry::unregisterProgId("Test.Broken");
    EXPECT_EQ(errorNumber([] { plat::AutomationRegistry::create("Test.Counter"); }), 429);
}
