// The item's stored values, setters with their side effects, ClearAll, SetAll and late binding.
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <memory>

#include "ItemFixture.h"

using kivdetail::ctlAlertDetail;

namespace {

// Taken from the Base role, not Window: the colour expected of a button that has text. It is read
// at call time, so the expectation follows the palette the application has during the run.
QColor windowBackground() {
    return QGuiApplication::palette().color(QPalette::Base);
}
// The Light role marks a button without text.
QColor highlight3D() {
    return QGuiApplication::palette().color(QPalette::Light);
}

using PropertiesTest = ItemFixture;

// Looks at the item as the fixture hands it over, before any setter has run, so the values here
// are the starting point the other tests build on.
TEST_F(PropertiesTest, NewItemIsClearedWithItsDefaults) {
    EXPECT_FALSE(item.Visible());
    EXPECT_EQ(item.Seqn(), 0);
    EXPECT_EQ(item.Rank(), 0);
    EXPECT_EQ(item.Icon(), -1);
    EXPECT_EQ(item.Description(), ". . .");
    EXPECT_EQ(item.ClipboardDescription(), "Clipboard text available");
    EXPECT_EQ(item.ActionDescription(), "Action available");
    for (const QString& text :
         {item.Keyword(), item.ToolTipText(), item.TitleText(), item.AlertType(), item.KeyValue(),
          item.ClipboardText(), item.ActionText(), item.ActionType()})
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_FALSE(item.AutoPopup() || item.AutoClipboard() || item.AutoAction() || item.PlaySound());

    // isVisibleTo(&item) asks whether the part would show if the item did, so the answer depends
    // on the part's own state and not on the item's window being on screen.
    for (const char* name : {"cmdAction", "cmdClip", "picAlert", "lblKeyword"})
        EXPECT_FALSE(element(name)->isVisibleTo(&item)) << name;
    EXPECT_TRUE(element<QLabel>("lblKeyword")->text().isEmpty());
    EXPECT_FALSE(element("cmdAction")->isEnabled());
    EXPECT_FALSE(element("cmdClip")->isEnabled());
    EXPECT_EQ(element("cmdClip")->toolTip(), "Clipboard text available");
    EXPECT_EQ(element("cmdAction")->toolTip(), "Action available");
    EXPECT_EQ(item.Test(), 1);
}

// One input for either button. The stored text also decides the expected look: an empty one means
// hidden, disabled and highlighted, any other means shown, enabled and in the background colour.
struct ButtonTextCase {
    const char* property;  // ClipboardText or ActionText
    const char* button;
    const char* input;
    const char* stored;
};

class ButtonTextTest : public ItemFixture, public ::testing::WithParamInterface<ButtonTextCase> {};

// Writes and reads by property name, so one body serves both buttons. The state is checked twice
// because making the item visible changes only whether the button shows; enabling and colour must
// still follow the text.
TEST_P(ButtonTextTest, StoresTrimmedTextAndFollowsTheButtonRule) {
    const ButtonTextCase& c = GetParam();
    item.put(c.property, QString::fromUtf8(c.input));
    EXPECT_EQ(item.get(c.property).toText(), QString::fromUtf8(c.stored));

    QWidget* button = element(c.button);
    const bool hasText = *c.stored != '\0';
    EXPECT_EQ(button->isVisibleTo(&item), hasText);
    EXPECT_EQ(button->isEnabled(), hasText);
    EXPECT_EQ(button->palette().color(QPalette::Button),
              hasText ? windowBackground() : highlight3D());

    // A visible item shows both buttons; one without text stays disabled and highlighted.
    item.setItemVisible(true);
    EXPECT_TRUE(button->isVisibleTo(&item));
    EXPECT_EQ(button->isEnabled(), hasText);
    EXPECT_EQ(button->palette().color(QPalette::Button),
              hasText ? windowBackground() : highlight3D());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonTextTest,
    ::testing::Values(
        ButtonTextCase{"ClipboardText", "cmdClip", "  INV-77  ", "INV-77"},
        ButtonTextCase{"ClipboardText", "cmdClip", "    ", ""},
        ButtonTextCase{"ClipboardText", "cmdClip", " line 1\r\nline 2\t ", "line 1\r\nline 2\t"},
        ButtonTextCase{"ActionText", "cmdAction", "  C:\\docs\\a b.doc  ", "C:\\docs\\a b.doc"},
        ButtonTextCase{"ActionText", "cmdAction", "", ""}));

// The fallback is a copy made when the empty title is set, not a link: the title stays "Lapsed"
// after the keyword becomes "Other". Callers who want the new keyword as title must set the empty
// title again.
TEST_F(PropertiesTest, EmptyTitleTextCopiesTheKeywordOfThatMoment) {
    item.setKeyword("Lapsed");
    item.setTitleText("");
    EXPECT_EQ(item.TitleText(), "Lapsed");
    item.setKeyword("Other");
    EXPECT_EQ(item.TitleText(), "Lapsed");
    item.setTitleText("My title");
    EXPECT_EQ(item.TitleText(), "My title");
}

// Leading spaces are skipped and case is ignored, then one letter decides: S gives SQL, T gives
// TaskCentre. Anything else, even nothing at all, becomes Launch, so "  t x" is stored as
// TaskCentre and "Run" as Launch.
TEST_F(PropertiesTest, ActionTypeIsNormalisedByItsFirstLetter) {
    const std::vector<std::pair<QString, QString>> cases = {{"SQL", "SQL"},
                                                            {" sql", "SQL"},
                                                            {"s", "SQL"},
                                                            {"TaskCentre", "TaskCentre"},
                                                            {"  t x", "TaskCentre"},
                                                            {"Launch", "Launch"},
                                                            {"l", "Launch"},
                                                            {"Run", "Launch"},
                                                            {"x", "Launch"},
                                                            {"", "Launch"},
                                                            {"   ", "Launch"}};
    for (const auto& [input, stored] : cases) {
        item.setActionType(input);
        EXPECT_EQ(item.ActionType(), stored) << input.toStdString();
    }
}

// The tooltip must follow the setter both ways. Custom texts are set first because a new item
// already has the defaults, and the fallback could not be told from a setter that did nothing.
TEST_F(PropertiesTest, EmptyDescriptionsFallBackAndBecomeTheButtonTooltips) {
    item.setClipboardDescription("Copy the number");
    item.setActionDescription("Open it");
    EXPECT_EQ(element("cmdClip")->toolTip(), "Copy the number");
    EXPECT_EQ(element("cmdAction")->toolTip(), "Open it");
    item.setClipboardDescription("");
    item.setActionDescription("");
    EXPECT_EQ(item.ClipboardDescription(), "Clipboard text available");
    EXPECT_EQ(item.ActionDescription(), "Action available");
    EXPECT_EQ(element("cmdClip")->toolTip(), "Clipboard text available");
    EXPECT_EQ(element("cmdAction")->toolTip(), "Action available");
}

TEST_F(PropertiesTest, SetAllFillsEveryPropertyAndShowsTheItem) {
    kivdetail::AlertOutput record = fullRecord();
    // With no title in the record the title falls back to the keyword. The item's keyword is still
    // empty before this call, so getting "Unpaid" requires SetAll to store the record's keyword
    // before it settles the title.
    record.sTitleText.clear();
    // SetAll must trim as the single setter does: the expected text below has no outer spaces.
    record.sClipboardText = "  INV-77 ";
    // Two of the four flags are set and two left off, so a flag stored in the wrong property shows
    // up.
    record.bAutoPopup = true;
    record.bPlaySound = true;
    item.SetAll(record);

    EXPECT_EQ(item.Seqn(), 7);
    EXPECT_EQ(item.AlertType(), "ID");
    EXPECT_EQ(item.KeyValue(), "1234");
    EXPECT_EQ(item.Rank(), 3);
    EXPECT_EQ(item.Icon(), 12);
    EXPECT_EQ(item.Keyword(), "Unpaid");
    EXPECT_EQ(item.Description(), "Invoice 77 is unpaid");
    EXPECT_EQ(item.ToolTipText(), "Open invoices");
    EXPECT_EQ(item.TitleText(), "Unpaid");  // the record's own keyword
    EXPECT_EQ(item.ClipboardText(), "INV-77");
    EXPECT_EQ(item.ActionText(), "notepad.exe");
    EXPECT_EQ(item.ActionType(), "Launch");
    EXPECT_TRUE(item.AutoPopup());
    EXPECT_FALSE(item.AutoClipboard());
    EXPECT_FALSE(item.AutoAction());
    EXPECT_TRUE(item.PlaySound());
    EXPECT_TRUE(item.Visible());

    for (const char* name : {"cmdAction", "cmdClip", "picAlert", "lblKeyword"})
        EXPECT_TRUE(element(name)->isVisibleTo(&item)) << name;
    EXPECT_EQ(element<QLabel>("lblKeyword")->text(), "Unpaid");
    EXPECT_EQ(element("lblKeyword")->toolTip(), "Open invoices");
    EXPECT_EQ(element("picAlert")->toolTip(), "Open invoices");
    EXPECT_EQ(element("cmdClip")->toolTip(), "Copy the invoice number");
    EXPECT_TRUE(element("cmdAction")->isEnabled());
}

TEST_F(PropertiesTest, SetAllKeepsCopiesNotTheCallersRecord) {
    // The record lives on the heap so that it can be destroyed while the item lives on. Changing
    // it first and then freeing it shows that the item and its label keep neither a reference nor
    // a shared text.
    auto record = std::make_unique<kivdetail::AlertOutput>(fullRecord());
    item.SetAll(*record);
    record->sKeyword = "Changed";
    record->sClipboardText = "other";
    record.reset();
    EXPECT_EQ(item.Keyword(), "Unpaid");
    EXPECT_EQ(item.ClipboardText(), "INV-77");
    EXPECT_EQ(element<QLabel>("lblKeyword")->text(), "Unpaid");
}

// The properties as Qt sees them; a setting that changes nothing signals nothing.
TEST_F(PropertiesTest, QtPropertiesSignalOnlyChanges) {
    // The spies are attached before the first change, so each count below covers every signal
    // since the item was new.
    QSignalSpy keyword(&item, &ctlAlertDetail::keywordChanged);
    QSignalSpy clip(&item, &ctlAlertDetail::clipboardTextChanged);
    QSignalSpy visible(&item, &ctlAlertDetail::itemVisibleChanged);
    QSignalSpy icon(&item, &ctlAlertDetail::iconChanged);

    EXPECT_TRUE(item.setProperty("Keyword", QStringLiteral("Lapsed")));
    EXPECT_EQ(item.Keyword(), "Lapsed");
    EXPECT_EQ(item.property("Keyword").toString(), "Lapsed");
    item.setKeyword("Lapsed");
    // Stops here if no signal came, since the next line reads the first one and would otherwise
    // index an empty list.
    ASSERT_EQ(keyword.count(), 1);
    EXPECT_EQ(keyword.at(0).at(0).toString(), "Lapsed");

    item.setClipboardText("  INV-77 ");
    item.setClipboardText("INV-77");  // trimmed the same
    // The comparison is made on the trimmed text: both inputs give "INV-77", so the second is no
    // change.
    EXPECT_EQ(clip.count(), 1);

    item.setIcon(-1);  // as ClearAll left it
    EXPECT_EQ(icon.count(), 0);
    // Goes through Qt's property system with a short inside the QVariant; the number must arrive
    // unchanged and signal once.
    item.setProperty("Icon", QVariant::fromValue<short>(136));
    EXPECT_EQ(item.Icon(), 136);
    EXPECT_EQ(icon.count(), 1);

    item.setItemVisible(true);
    item.setItemVisible(true);
    EXPECT_EQ(visible.count(), 1);
    EXPECT_TRUE(item.property("Visible").toBool());

    // A whole SetAll repeated changes nothing.
    item.SetAll(fullRecord());
    // The first SetAll may signal, since it replaces "Lapsed" with the record's keyword. The
    // counts are therefore taken after it, and only the repeat has to be silent.
    const int keywordSignals = keyword.count();
    const int clipSignals = clip.count();
    item.SetAll(fullRecord());
    EXPECT_EQ(keyword.count(), keywordSignals);
    EXPECT_EQ(clip.count(), clipSignals);
}

// Visible shows both buttons; setting an unchanged empty text hides its button again.
TEST_F(PropertiesTest, UnchangedButtonTextStillAppliesTheButtonRule) {
    // An empty record still makes the item visible, which shows both buttons although neither has
    // text.
    item.SetAll(kivdetail::AlertOutput{});
    EXPECT_TRUE(element("cmdClip")->isVisibleTo(&item));
    // The stored text is already empty, so nothing changes and nothing need be signalled, yet the
    // button must be hidden. A setter that returned early on an equal value would leave it
    // showing.
    item.setClipboardText("");
    EXPECT_FALSE(element("cmdClip")->isVisibleTo(&item));
    // A single space trims to the empty text already stored, so this is the same unchanged case
    // for the other button.
    item.setActionText(" ");
    EXPECT_FALSE(element("cmdAction")->isVisibleTo(&item));
}

// ImisUser cannot be read back, so it is not checked here; the TaskCentre tests show that it
// survives by running an action after ClearAll.
TEST_F(PropertiesTest, ClearAllEmptiesAllButActionTypePlaySoundAndImisUser) {
    kivdetail::AlertOutput record = fullRecord();
    // SQL is neither the empty type of a new item nor the Launch fallback, so finding it after
    // ClearAll proves that it was kept and not reset.
    record.sActionType = "SQL";
    record.bPlaySound = true;
    // Set together with PlaySound so that one call shows both outcomes: this flag is cleared, the
    // other stays.
    record.bAutoAction = true;
    item.SetAll(record);
    item.ClearAll();

    EXPECT_EQ(item.ActionType(), "SQL");
    EXPECT_TRUE(item.PlaySound());
    EXPECT_FALSE(item.AutoAction());
    EXPECT_FALSE(item.Visible());
    EXPECT_EQ(item.Seqn(), 0);
    EXPECT_EQ(item.Icon(), -1);
    EXPECT_EQ(item.Description(), ". . .");
    EXPECT_TRUE(item.Keyword().isEmpty());
    EXPECT_TRUE(item.ClipboardText().isEmpty());
    EXPECT_TRUE(item.ActionText().isEmpty());
    EXPECT_EQ(item.ActionDescription(), "Action available");
    EXPECT_FALSE(element("cmdClip")->isVisibleTo(&item));
    EXPECT_FALSE(element("cmdAction")->isEnabled());
}

TEST_F(PropertiesTest, MembersAreReachableByName) {
    item.put("keyword", "Lapsed");
    EXPECT_EQ(item.get("Keyword").toText(), "Lapsed");
    item.put("Visible", true);
    EXPECT_TRUE(item.Visible());
    EXPECT_TRUE(element("lblKeyword")->isVisibleTo(&item));
    EXPECT_TRUE(item.isVisible());  // the widget itself stays as its container left it
    // The text "-2" is converted to the number on its way into the property.
    item.put("Rank", "-2");
    EXPECT_EQ(item.Rank(), -2);
    EXPECT_EQ(item.call("Test").toInt32(), 1);

    // Arguments are matched by position and the trailing ones may be left out. Without a title
    // argument the title falls back to the keyword, here "Kw".
    item.call("SetAll", {5, "ID", "99", 1, 4, "Kw", "Text"});
    EXPECT_EQ(item.Seqn(), 5);
    EXPECT_EQ(item.KeyValue(), "99");
    EXPECT_EQ(item.TitleText(), "Kw");
    EXPECT_TRUE(item.Visible());
    item.call("ClearAll");
    EXPECT_FALSE(item.Visible());

    const QStringList names = item.propertyNames();
    // Only the first four names are pinned, in this order; a member that cannot be read is not
    // listed.
    EXPECT_EQ(names.mid(0, 4), QStringList({"Seqn", "Visible", "Icon", "Keyword"}));
    EXPECT_FALSE(names.contains("ImisUser"));
    EXPECT_FALSE(names.contains("KIVImage"));

    try {
        item.get("ImisUser");
        // Reached only if the read raised nothing. Without it a successful read would let the test
        // pass.
        ADD_FAILURE() << "ImisUser is write only";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), 438);
    }
    try {
        item.call("NoSuchMember");
        ADD_FAILURE() << "unknown member";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), 438);
    }
}

}  // namespace

// Declared by hand with C linkage, so the linker matches names only: a changed parameter or return
// type in the definition must be repeated here. The three stand outside the unnamed namespaces
// because names inside one have internal linkage and would not resolve to the library's functions.
extern "C" const char* KIVDetail_ClassIds();
extern "C" plat::ActiveControl* KIVDetail_CreateControl(const char* classId, QWidget* parent);
extern "C" int KIVDetail_CanUnloadNow();

namespace {

TEST(KIVDetailLibrary, OffersTheItemByItsClassIdentity) {
    EXPECT_STREQ(KIVDetail_ClassIds(), "KIVDetail.ctlAlertDetail");
    std::unique_ptr<plat::ActiveControl> control(
        KIVDetail_CreateControl("KIVDetail.ctlAlertDetail", nullptr));
    // Covers a null result and a wrong class in one check, and stops before the pointer is used.
    ASSERT_NE(dynamic_cast<kivdetail::ctlAlertDetail*>(control.get()), nullptr);
    EXPECT_EQ(control->get("Description").toText(), ". . .");
    // The answer is 0 while the created control lives and 1 once it is destroyed, so the last
    // check needs every other control the library counts to be gone by then.
    EXPECT_EQ(KIVDetail_CanUnloadNow(), 0);
    control.reset();
    EXPECT_EQ(KIVDetail_CanUnloadNow(), 1);
}

}  // namespace
