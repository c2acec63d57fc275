// The field table of the alert record against its users: every entry reaches a member of its
// own, and the item's typed and by-name SetAll and its property table agree with it. (A member
// added to the record without an entry stops the build; see AlertFields.h.)
#include <gtest/gtest.h>

#include "kivdetail/item/AlertFields.h"

namespace {

using kivdetail::AlertField;
using kivdetail::AlertOutput;
using kivdetail::FieldType;
using kivdetail::kAlertFields;
using plat::Value;

// A value for field number `i` that no other field gets and that no setter changes (the action
// type is stored normalised).
Value distinctValue(const AlertField& f, int i) {
    if (f.member == QLatin1String("sActionType")) return Value("TaskCentre");
    switch (f.type) {
        case FieldType::Text:
            return Value(QStringLiteral("v%1").arg(i));
        case FieldType::Flag:
            return Value(true);
        default:
            return Value(100 + i);
    }
}

int changedFields(const AlertOutput& record) {
    int changed = 0;
    for (const AlertField& f : kAlertFields)
        if (f.read(record) != f.read(AlertOutput{})) ++changed;
    return changed;
}

TEST(AlertFields, EachEntryReachesAMemberOfItsOwn) {
    AlertOutput all;
    int i = 0;
    for (const AlertField& f : kAlertFields) {
        SCOPED_TRACE(f.member.data());
        AlertOutput one;
        f.assign(one, distinctValue(f, i));
        EXPECT_EQ(f.read(one), distinctValue(f, i));
        EXPECT_EQ(changedFields(one), 1) << "two entries share a member";
        f.assign(all, distinctValue(f, i));
        ++i;
    }
    EXPECT_EQ(changedFields(all), static_cast<int>(kAlertFields.size()));
}

TEST(AlertFields, TypedAndByNameSetAllAndThePropertiesAgree) {
    AlertOutput record;
    std::vector<Value> args;
    int i = 0;
    for (const AlertField& f : kAlertFields) {
        f.assign(record, distinctValue(f, i++));
        args.push_back(f.read(record));
    }

    kivdetail::ctlAlertDetail typed, byName, untouched;
    typed.setImisUser("kept");
    byName.setImisUser("kept");
    typed.SetAll(record);
    byName.invoke("SetAll", args, plat::CallKind::Method);
    EXPECT_EQ(typed.values(), byName.values());

    for (const AlertField& f : kAlertFields) {
        SCOPED_TRACE(f.member.data());
        if (f.item.bySetAll)
            EXPECT_EQ(f.read(typed.values()), f.read(record)) << "SetAll copies it";
        else if (f.member != QLatin1String("sImisUser"))
            EXPECT_EQ(f.read(typed.values()), f.read(untouched.values())) << "SetAll ignores it";
        if (!f.property.isEmpty() && f.item.readable)
            EXPECT_EQ(typed.get(QString(f.property)), f.read(typed.values()));
    }
    EXPECT_EQ(typed.values().sImisUser, "kept");
    EXPECT_TRUE(typed.values().sLogText.isEmpty());

    args.push_back(Value("one too many"));
    EXPECT_THROW(byName.invoke("SetAll", args, plat::CallKind::Method), plat::RuntimeError);
}

TEST(AlertFields, PropertiesKeepTheInterfaceOrder) {
    kivdetail::ctlAlertDetail item;
    EXPECT_EQ(item.propertyNames(),
              (QStringList{"Seqn", "Visible", "Icon", "Keyword", "ToolTipText", "TitleText",
                           "AlertType", "KeyValue", "Description", "Rank", "ClipboardText",
                           "ClipboardDescription", "ActionText", "ActionDescription", "ActionType",
                           "AutoPopup", "AutoClipboard", "AutoAction", "PlaySound"}));
    // Every property with a field stores into that field when set by name.
    int i = 0;
    for (const AlertField& f : kAlertFields) {
        SCOPED_TRACE(f.member.data());
        const Value v = distinctValue(f, i++);
        if (f.property.isEmpty()) continue;
        item.put(QString(f.property), v);
        EXPECT_EQ(f.read(item.values()), v);
    }
}

}  // namespace
