// The field table of the alert record against the interface it stands for, written out here by
// hand: the record's order (the by-name SetAll's arguments), the rule output columns, and the
// item properties each field reaches. (A member added to the record without an entry stops the
// build; see AlertFields.h.)
#include <gtest/gtest.h>

#include "kivdetail/item/AlertFields.h"

namespace {

using kivdetail::AlertOutput;
using kivdetail::ctlAlertDetail;
using kivdetail::kAlertFields;
using plat::Value;

TEST(AlertFields, MembersAndColumnsInTheRecordsOrder) {
    struct Expected {
        const char* member;
        const char* column;
    };
    // An empty column marks a member that no rule output column supplies. The first and last
    // entries are such members, which leaves 18 columns out of 20 members.
    const std::vector<Expected> expected = {
        {"lSeqn", ""},
        {"sEventType", "EVENT_TYPE"},
        {"sKeyValue", "KEY_VALUE"},
        {"iRank", "RANK"},
        {"iIcon", "ICON"},
        {"sKeyword", "KEYWORD"},
        {"sDescription", "DESCRIPTION"},
        {"sTooltipText", "TOOLTIP_TEXT"},
        {"sTitleText", "TITLE_TEXT"},
        {"sClipboardText", "CLIPBOARD_TEXT"},
        {"sClipboardDescription", "CLIPBOARD_DESCRIPTION"},
        {"sActionText", "ACTION_TEXT"},
        {"sActionDescription", "ACTION_DESCRIPTION"},
        {"sActionType", "ACTION_TYPE"},
        {"sLogText", "LOG_TEXT"},
        {"bPlaySound", "PLAY_SOUND"},
        {"bAutoPopup", "AUTO_POPUP"},
        {"bAutoClipboard", "AUTO_CLIPBOARD"},
        {"bAutoAction", "AUTO_ACTION"},
        {"sImisUser", ""},
    };
    // This has to stop the test on a mismatch, since the loop indexes kAlertFields by the length
    // of the expected list.
    ASSERT_EQ(kAlertFields.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kAlertFields[i].member, QLatin1String(expected[i].member)) << i;
        EXPECT_EQ(kAlertFields[i].column, QLatin1String(expected[i].column)) << expected[i].member;
    }
    EXPECT_EQ(kivdetail::kAlertColumnCount, 18);
}

// Each member read and written through its entry reaches that member and no other.
TEST(AlertFields, EachEntryReadsAndWritesItsOwnMember) {
    // Members not set here keep their defaults, which the list below expects to read as empty
    // strings and false.
    AlertOutput r;
    r.lSeqn = 7;
    r.sEventType = "ID";
    r.sKeyValue = "1234";
    r.iRank = -3;
    r.iIcon = 136;
    r.sKeyword = "Unpaid";
    r.sLogText = "log";
    r.bAutoClipboard = true;
    r.sImisUser = "SOMEONE";
    // The values stand in the table's order, one per entry. Of the four flags only bAutoClipboard,
    // at index 17, is true, so an entry pointing at a neighbouring flag would read or write the
    // wrong one visibly.
    const std::vector<Value> values = {7,     "ID",  "1234", -3,   136,   "Unpaid", "",
                                       "",    "",    "",     "",   "",    "",       "",
                                       "log", false, false,  true, false, "SOMEONE"};
    for (size_t i = 0; i < kAlertFields.size(); ++i)
        EXPECT_EQ(kAlertFields[i].read(r), values[i]) << kAlertFields[i].member.data();

    // Starting from a default record and comparing it whole also catches an entry that writes into
    // a member besides its own.
    AlertOutput written;
    for (size_t i = 0; i < kAlertFields.size(); ++i) kAlertFields[i].assign(written, values[i]);
    EXPECT_EQ(written, r);
}

// The by-name SetAll takes the record's fields as positional arguments: each lands in the
// property the interface names for it.
TEST(AlertFields, ByNameSetAllFillsTheNamedProperties) {
    ctlAlertDetail item;
    // Set beforehand so that the check at the end can tell whether SetAll overwrote it with the
    // last argument, "SOMEONE".
    item.setImisUser("kept");
    // Twenty arguments in the order of the field table. The spaces around INV-77 and run, and the
    // short type "t", are there to show that the values pass through the item's own handling
    // instead of being stored as given.
    std::vector<Value> args = {7,     "ID",    "1234",      3,         12,      "Unpaid", "Desc",
                               "Tip", "Title", "  INV-77 ", "Copy it", " run ", "Do it",  "t",
                               "log", true,    true,        false,     true,    "SOMEONE"};
    item.invoke("SetAll", args, plat::CallKind::Method);

    EXPECT_EQ(item.Seqn(), 7);
    EXPECT_EQ(item.AlertType(), "ID");
    EXPECT_EQ(item.KeyValue(), "1234");
    EXPECT_EQ(item.Rank(), 3);
    EXPECT_EQ(item.Icon(), 12);
    EXPECT_EQ(item.Keyword(), "Unpaid");
    EXPECT_EQ(item.Description(), "Desc");
    EXPECT_EQ(item.ToolTipText(), "Tip");
    EXPECT_EQ(item.TitleText(), "Title");
    // The clipboard text loses its outer spaces, as does the action text below.
    EXPECT_EQ(item.ClipboardText(), "INV-77");
    EXPECT_EQ(item.ClipboardDescription(), "Copy it");
    EXPECT_EQ(item.ActionText(), "run");
    EXPECT_EQ(item.ActionDescription(), "Do it");
    // The one-letter type is read back as its full name.
    EXPECT_EQ(item.ActionType(), "TaskCentre");
    EXPECT_TRUE(item.PlaySound());
    EXPECT_TRUE(item.AutoPopup());
    EXPECT_FALSE(item.AutoClipboard());
    EXPECT_TRUE(item.AutoAction());
    // No argument stands for this property, yet the item must be visible after the call.
    EXPECT_TRUE(item.Visible());
    EXPECT_EQ(item.values().sImisUser, "kept");  // not the record's
    // The log text was passed as "log" but is not kept in the item; like the user, its argument is
    // accepted only to hold its position.
    EXPECT_TRUE(item.values().sLogText.isEmpty());

    // The list now has 21 values, one more than the record has fields, and the call must fail
    // rather than ignore the extra one.
    args.push_back(Value("one too many"));
    EXPECT_THROW(item.invoke("SetAll", args, plat::CallKind::Method), plat::RuntimeError);
}

TEST(AlertFields, PropertiesByNameInTheInterfaceOrder) {
    ctlAlertDetail item;
    // The order matters as well as the names, so a property added in the middle changes this list.
    // ImisUser is not listed, although put accepts it further down. The parentheses around the
    // expected list keep its commas from splitting the macro's arguments.
    EXPECT_EQ(item.propertyNames(),
              (QStringList{"Seqn", "Visible", "Icon", "Keyword", "ToolTipText", "TitleText",
                           "AlertType", "KeyValue", "Description", "Rank", "ClipboardText",
                           "ClipboardDescription", "ActionText", "ActionDescription", "ActionType",
                           "AutoPopup", "AutoClipboard", "AutoAction", "PlaySound"}));

    item.put("Seqn", 41);
    item.put("Icon", 9);
    item.put("Rank", -2);
    item.put("AlertType", "CO");
    item.put("KeyValue", "K1");
    item.put("ToolTipText", "Tip");
    // The type is given in lower case and must read back as "SQL", so setting by name applies the
    // same tidying as SetAll.
    item.put("ActionType", "sql");
    item.put("AutoClipboard", true);
    item.put("ImisUser", "ADMIN");
    EXPECT_EQ(item.Seqn(), 41);
    EXPECT_EQ(item.Icon(), 9);
    EXPECT_EQ(item.Rank(), -2);
    EXPECT_EQ(item.AlertType(), "CO");
    EXPECT_EQ(item.KeyValue(), "K1");
    EXPECT_EQ(item.ToolTipText(), "Tip");
    EXPECT_EQ(item.ActionType(), "SQL");
    EXPECT_TRUE(item.AutoClipboard());
    // Never put, so it must still be false; a name leading to the neighbouring flag would turn it
    // on.
    EXPECT_FALSE(item.AutoPopup());
    // Read from the record behind the item, to show that the unlisted name reached its member.
    EXPECT_EQ(item.values().sImisUser, "ADMIN");
}

}  // namespace
