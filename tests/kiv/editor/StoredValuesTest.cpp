// The form shows what is stored, whole, and Save writes back what the form shows: the boxes'
// lengths limit typing, never loading, and never cut a character in half.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "EditorFixture.h"

namespace editortest {
namespace {

// Inserts awkward definitions by SQL, loads each with a click in the list, saves it with only the
// option changed and compares every column with what went in. A second test works on the boxes
// alone, sending key events and pastes around their typing limits. Lengths are QString sizes,
// counted in UTF-16 units, so kEmoji takes two, and that is what lets it straddle a limit.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the BMP: two halves

// Appends the unit until the text is long enough, then trims it, so the result has exactly the
// asked length: "ab" and 3 give "abab", then "aba". An empty unit would loop forever for a
// positive length.
QString repeat(const char* unit, qsizetype length) {
    QString out;
    while (out.size() < length) out += QString::fromLatin1(unit);
    return out.left(length);
}

// One stored definition: name, description, type, criteria, rule group.
struct Stored {
    // Names the case in failure messages through SCOPED_TRACE.
    const char* what;
    QString name, description, type, criteria, group;
};

// The limits are 20 for name and group, 255 for description, 9 for type and 3072 for criteria.
// "select 1 -- " is 12 long, so 3060 more land exactly on 3072, while 3059 plus kEmoji make 3073,
// with the limit between its halves. The last case needs \r\n, \n and \r kept apart, which a text
// document's own plain text does not do.
std::vector<Stored> storedValues() {
    return {
        {"longer than each box", "Rule_name_of_thirty_characters", repeat("d", 300), "SQLSilentX",
         "select 1 -- " + repeat("c", 3100), "Web_group_of_25_charactrs"},
        {"exactly at the limit", repeat("n", 20), repeat("d", 255), "SQLSilent",
         "select 1 -- " + repeat("c", 3060), repeat("g", 20)},
        {"a character outside the BMP at the limit", repeat("n", 19) + kEmoji,
         repeat("d", 254) + kEmoji, "SQLSilen" + kEmoji, "select 1 -- " + repeat("c", 3059) + kEmoji,
         repeat("g", 19) + kEmoji},
        {"mixed line breaks and blanks", "  spaced  ", "one\r\ntwo\nthree\rfour ",
         " SQL", "select 1\n-- a\r\n-- b\r", " "},
    };
}

TEST_F(EditorTest, StoredValuesLoadWholeAndAreSavedBackUnchanged) {
    for (const Stored& v : storedValues()) {
        SCOPED_TRACE(v.what);
        // Leaves the new row as the only one, so that max(SEQN) and grid row 1 both mean it.
        sql("delete from dbo.tkiv_AlertDefinitions");
        sql(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                           "ALERT_TYPE, ALERT_ID, RuleGroup) values (%1, 1, %2, %3, %4, %5)")
                .arg(modSubroutines::SqlText(v.criteria), modSubroutines::SqlText(v.description),
                     modSubroutines::SqlText(v.type), modSubroutines::SqlText(v.name),
                     modSubroutines::SqlText(v.group)));
        const QString seqn = scalar("select max(SEQN) from dbo.tkiv_AlertDefinitions");
        // One editor serves all the cases, so each later load must replace everything the previous
        // case left in the form.
        if (!editor) start();
        editor->PopulateGrid();
        clickCell(1, 2);
        EXPECT_EQ(formValues(),
                  (QStringList{seqn, v.name, v.description, "Enable", v.type, v.criteria, v.group}));

        // Another field changes; Save stores the rest as it was.
        form().optDisable->click();
        editor->cmdSave_Click();
        // The streamed front() runs only when the check fails, so it is not reached with an empty
        // list.
        EXPECT_TRUE(boxes().empty()) << boxes().front().toStdString();
        plat::db::RowSet rs = db.query(
            "select ALERT_ID, DESCRIPTION, ALERT_TYPE, CRITERIA, RuleGroup, ENABLED from "
            "dbo.tkiv_AlertDefinitions where SEQN = " + seqn);
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.value(0).toText(), v.name);
        EXPECT_EQ(rs.value(1).toText(), v.description);
        EXPECT_EQ(rs.value(2).toText(), v.type);
        EXPECT_EQ(rs.value(3).toText(), v.criteria);
        EXPECT_EQ(rs.value(4).toText(), v.group);
        // The row went in with ENABLED 1, so the 0 proves that Save wrote it and the matches above
        // are not just the untouched insert.
        EXPECT_EQ(rs.value(5).toText(), "0");
    }
}

// A key press or a paste that carries a character outside the BMP.
void typeText(QWidget* box, const QString& text) {
    box->setFocus();
    // One event carries both halves as its text, with no real key code, so the box has to accept
    // or reject them together.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}
void paste(QWidget* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

TEST_F(EditorTest, TypingStopsAtTheLimitBeforeAWholeCharacter) {
    start();
    kiv::EditorForm& f = form();
    struct Box {
        const char* name;
        // Takes the keys; for ComType this is the line edit inside it, while the text is read from
        // the combo box.
        QWidget* widget;
        std::function<QString()> text;
        std::function<void(const QString&)> set;
        int limit;
    };
    const std::vector<Box> boxes{
        {"txtName", f.txtName, [&] { return f.txtName->text(); },
         [&](const QString& t) { f.txtName->setText(t); }, 20},
        {"txtRuleGroup", f.txtRuleGroup, [&] { return f.txtRuleGroup->text(); },
         [&](const QString& t) { f.txtRuleGroup->setText(t); }, 20},
        {"ComType", f.typeText, [&] { return f.ComType->currentText(); },
         [&](const QString& t) { f.typeText->setText(t); }, 9},
        {"txtDescription", f.txtDescription, [&] { return f.txtDescription->text(); },
         [&](const QString& t) {
             f.txtDescription->setText(t);
             // Keys act at the caret, and at the start of the text the Backspace below would
             // delete nothing.
             f.txtDescription->moveCursor(QTextCursor::End);
         },
         255},
        {"txtCriteria", f.txtCriteria, [&] { return f.txtCriteria->text(); },
         [&](const QString& t) {
             f.txtCriteria->setText(t);
             f.txtCriteria->moveCursor(QTextCursor::End);
         },
         3072},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        const QString oneShort = repeat("a", b.limit - 1);
        // One unit of room: the character's two halves do not fit, so neither goes in.
        for (const bool pasting : {false, true}) {
            b.set(oneShort);
            if (pasting)
                paste(b.widget, "b" + kEmoji);
            else
                typeText(b.widget, kEmoji);
            // With a limit of 20, the paste's "b" fills the last unit and stays, while kEmoji
            // alone leaves the 19 units as they were.
            EXPECT_EQ(b.text(), pasting ? oneShort + "b" : oneShort) << pasting;
        }
        b.set(oneShort);
        // The "c" would fit the free unit by itself, but insertion stops at the first character
        // that does not fit.
        paste(b.widget, kEmoji + "c");
        EXPECT_EQ(b.text(), oneShort) << "nothing after the character kept out";

        // Longer than the limit when loaded: it can be shortened, never lengthened.
        const QString longer = repeat("a", b.limit + 5);
        b.set(longer);
        EXPECT_EQ(b.text(), longer);
        typeText(b.widget, "x");
        EXPECT_EQ(b.text(), longer);
        QTest::keyClick(b.widget, Qt::Key_Backspace);
        // For a limit of 20 this goes from 25 to 24, still too long, so the next "x" must be
        // refused too.
        EXPECT_EQ(b.text(), longer.chopped(1));
        typeText(b.widget, "x");
        EXPECT_EQ(b.text(), longer.chopped(1));
    }
    // The line edits still report their typing limit as their maximum length.
    EXPECT_EQ(f.txtName->typingLimit(), 20);
    f.txtName->setText("short");
    // A plain QLineEdit cuts setText at maxLength, yet longer text was loaded above; once a short
    // text replaces it, the reported maximum must be 20.
    EXPECT_EQ(f.txtName->maxLength(), 20);
}

}  // namespace
}  // namespace editortest
