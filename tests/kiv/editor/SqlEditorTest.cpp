// The editor made for SQL: the criteria's T-SQL coloured by the engine's own tokenizer, a
// fixed-width font, a window that grows from its design layout, and list columns a user can
// widen, each cell's whole text its tooltip.
#include <QCoreApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "EditorFixture.h"
#include "kiv/editor/SqlHighlighter.h"

namespace editortest {
namespace {

using Kind = kiv::SqlHighlighter::Kind;

// The kind each character of the document is drawn as, one letter each: K keyword, S string,
// C comment, P placeholder, . none; lines joined by "|".
QString kinds(QTextDocument& doc) {
    const std::pair<Kind, QChar> letters[] = {{Kind::Keyword, 'K'},
                                              {Kind::String, 'S'},
                                              {Kind::Comment, 'C'},
                                              {Kind::Placeholder, 'P'}};
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line(b.length() - 1, QLatin1Char('.'));
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            for (const auto& [kind, letter] : letters)
                if (r.format == kiv::SqlHighlighter::format(kind))
                    for (int i = r.start; i < r.start + r.length && i < line.size(); ++i)
                        line[i] = letter;
        lines << line;
    }
    return lines.join(QLatin1Char('|'));
}

TEST(SqlHighlighterTest, ColoursSnippetsAsTheTokenizerReadsThem) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select 1 from t", "KKKKKK...KKKK.."},
        {"SeLeCt x", "KKKKKK.."},
        {"where NAME = 'it''s'", "KKKKK........SSSSSSS"},
        {"N'abc' + x'00'", "SSSSSS...SSSSS"},
        {"a -- note 'x'", "..CCCCCCCCCCC"},
        {"a /* c */ b", "..CCCCCCC.."},
        {"\"select\" [from] `where`", "......................."},
        {"key_value", "........."},
        {"ID = {id} and U = @user", ".....PPPP.KKK.....PPPPP"},
        {"@USERID @psId @id @x", "PPPPP...PPPPP.PPP..."},
        {"'K{ID}' -- {user}", "SSPPPPS.CCCPPPPPP"},
        // Strings, quoted names and block comments that run on over several lines.
        {"'one\ntwo' x", "SSSS|SSSS.."},
        {"/* a\nb */ select", "CCCC|CCCC.KKKKKK"},
        {"[a\nb] from", "..|...KKKK"},
        {"select 'x' /* open\nstill\n*/ from", "KKKKKK.SSS.CCCCCCC|CCCCC|CC.KKKK"},
        {"'\xF0\x9F\x98\x80' select", "SSSS.KKKKKK"},  // a character of two halves
    };
    QTextDocument doc;
    doc.documentLayout();  // a document tells its changes once it has a layout, as in a box
    kiv::SqlHighlighter highlighter(&doc);
    QCoreApplication::processEvents();  // the first colouring, which waits for the event loop
    for (const auto& c : cases) {
        doc.setPlainText(QString::fromUtf8(c.sql));
        EXPECT_EQ(kinds(doc), QString::fromUtf8(c.expected)) << c.sql;
    }
}

TEST(SqlHighlighterTest, ALineThatClosesAStringRecoloursTheLinesAfterIt) {
    QTextDocument doc;
    doc.documentLayout();
    kiv::SqlHighlighter highlighter(&doc);
    QCoreApplication::processEvents();
    doc.setPlainText("select 'x\nfrom t\nwhere");
    EXPECT_EQ(kinds(doc), "KKKKKK.SS|SSSSSS|SSSSS");
    // Typing the closing quote on the first line.
    QTextCursor cursor(doc.begin());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText("'");
    EXPECT_EQ(kinds(doc), "KKKKKK.SSS|KKKK..|KKKKK");
}

TEST_F(EditorTest, CriteriaAreColouredInAFixedWidthFont) {
    start();
    kiv::TextBox& criteria = *form().txtCriteria;
    EXPECT_TRUE(QFontInfo(criteria.font()).fixedPitch());
    EXPECT_FALSE(QFontInfo(form().txtName->font()).fixedPitch()) << "the other fields keep theirs";
    ASSERT_TRUE(form().criteriaHighlighter);
    EXPECT_EQ(form().criteriaHighlighter->document(), criteria.document());
    criteria.setText("select {id}");
    EXPECT_EQ(kinds(*criteria.document()), "KKKKKK.PPPP");
    EXPECT_FALSE(criteria.document()->isModified()) << "colouring changes no text";
}

TEST_F(EditorTest, WindowGrowsFromTheDesignLayout) {
    kiv::ctlEditKIV& e = start();
    e.show();  // a hidden widget hears of its new size only when shown
    const QSize design = kiv::EditorForm::designSize();
    EXPECT_EQ(e.size(), design);
    EXPECT_EQ(e.minimumSize(), design);
    QWidget* list = form().grdKIVResults;
    const QRect listAt = list->geometry(), criteriaAt = form().txtCriteria->geometry(),
                nameAt = form().txtName->geometry(), saveAt = form().cmdSave->geometry(),
                groupAt = form().txtRuleGroup->geometry(), noteAt = form().lblID->geometry(),
                typeAt = form().ComType->geometry();

    e.resize(design + QSize(200, 100));
    EXPECT_EQ(list->geometry(), listAt.adjusted(0, 0, 100, 100));
    EXPECT_EQ(form().txtCriteria->geometry(), criteriaAt.adjusted(100, 0, 200, 100));
    EXPECT_EQ(form().txtName->geometry(), nameAt.adjusted(100, 0, 200, 0));
    EXPECT_EQ(form().txtRuleGroup->geometry(), groupAt.adjusted(100, 100, 200, 100));
    EXPECT_EQ(form().ComType->geometry(), typeAt.translated(100, 0));
    EXPECT_EQ(form().cmdSave->geometry(), saveAt.translated(200, 100)) << "bottom right";
    EXPECT_EQ(form().lblID->geometry(), noteAt.adjusted(0, 100, 100, 100)) << "under the list";

    e.resize(design);
    EXPECT_EQ(list->geometry(), listAt);
    EXPECT_EQ(form().cmdSave->geometry(), saveAt);
    e.resize(design - QSize(100, 100));
    EXPECT_EQ(e.size(), design) << "never below the design size";
}

TEST_F(EditorTest, ListColumnsCanBeWidenedAndShowTheirWholeTextAsTooltip) {
    sql("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, RuleGroup) values ('select 1', 0, 'd', 'SQL', 'A name', 'Webgroup')");
    start();
    kiv::GridView& list = grid();
    using Col = kiv::ctlEditKIV::Column;
    EXPECT_EQ(list.model()->index(1, Col::ColEnabled).data(Qt::ToolTipRole).toString(), "Disabled");
    EXPECT_EQ(list.model()->index(0, Col::ColEnabled).data(Qt::ToolTipRole).toString(), "Enabled");
    EXPECT_FALSE(list.model()->index(1, Col::ColFixed).data(Qt::ToolTipRole).isValid());

    // Dragging the Enabled column's right border in the header row.
    list.show();
    const QRect header = list.visualRect(list.model()->index(0, Col::ColEnabled));
    const QPoint border(header.right() + 1, header.center().y());
    const int before = list.columnWidth(Col::ColEnabled);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(list.viewport(), border + QPoint(30, 0));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, border + QPoint(30, 0));
    EXPECT_NEAR(list.columnWidth(Col::ColEnabled), before + 30, 1);
    EXPECT_TRUE(list.userSized(Col::ColEnabled));
    EXPECT_EQ(list.row(), 1) << "a drag on a border is no click on the header";
    // A refill keeps the user's width; the other columns keep theirs.
    editor->PopulateGrid();
    EXPECT_NEAR(list.columnWidth(Col::ColEnabled), before + 30, 1);
    EXPECT_EQ(list.colWidth(Col::ColSeqn), 500);
}

}  // namespace
}  // namespace editortest
