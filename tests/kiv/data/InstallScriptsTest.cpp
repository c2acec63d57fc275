// The install scripts: the embedded ones run twice on a fresh database and give a database the
// start-up checks accept; the SQL Server ones create the same objects with the same columns.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "DataFixture.h"
#include "kiv/data/modSubroutines.h"
#include "kivdetail/item/AlertFields.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "support/EmbeddedDatabase.h"

using namespace modSubroutines;

namespace test {
namespace {

// Names and order both count, because the lists are compared whole, with the embedded tables as
// well as with the server script.
const QStringList kDefinitionColumns = {"SEQN",       "CRITERIA", "ENABLED",  "DESCRIPTION",
                                        "ALERT_TYPE", "ALERT_ID", "RuleGroup"};
const QStringList kClientColumns = {"CLIENT_NAME", "TOKEN_HASH", "RULE_GROUPS", "ENABLED", "STAFF"};
// The output table's columns: the owner's process ID, then one for each alert field that a rule
// can fill, as the field table declares them.
QStringList outputColumns() {
    // The owner column belongs to no alert field, so it is added by hand. Fields with an empty
    // column name are skipped. A new field with a column changes this expectation, and the scripts
    // of both engines have to follow.
    QStringList columns{QStringLiteral("OWNER_SPID")};
    for (const kivdetail::AlertField& field : kivdetail::kAlertFields)
        if (!field.column.isEmpty()) columns << QString(field.column);
    return columns;
}
const QStringList kOutputColumns = outputColumns();

QStringList columnNames(const plat::db::RowSet& rs) {
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i) names.append(rs.fieldName(i));
    return names;
}

// Each test gets its own database on which the scripts have already run once, but no host
// parameters. A first start therefore brings up the reminder unless the test acknowledges the
// host's values beforehand.
class EmbeddedInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModuleState();
        plat::db::ConnectionFactory::setMaker({});
    }
    void TearDown() override { ResetModuleState(); }

    bool start(std::int32_t level = 9) {
        return InitializeConnection(db.dataSource(), "IMIS", "sa", "pw", level);
    }
    // Used for the second run: the objects exist already, so a script that created them without
    // asking would fail here or lose their rows.
    void runAllScripts() {
        db.runScript("host_tables.sql");
        db.runScript("KIV_install.sql");
        db.runScript("KIV_fixed_text.sql");
    }

    plat::RecordingDesktopServices desktop;
    EmbeddedDatabase db;
};

TEST_F(EmbeddedInstall, ScriptsRunTwiceThenTheStartUpChecksPass) {
    // The row is stored between the two runs. Finding it afterwards shows that the second run left
    // the table in place and did not build it anew.
    db.exec(
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, RuleGroup) values ('select 1', 1, 'kept', 'SQL', 'Rule', '')");
    runAllScripts();
    EXPECT_EQ(db.scalar("select DESCRIPTION from dbo.tkiv_AlertDefinitions"), "kept");
    // Two procedures after two runs: neither was added twice nor lost.
    EXPECT_EQ(db.scalar("select count(*) from dbo.sysobjects where type = 'P'"), "2");

    // First start on a new database: the host values are missing, so the reminder comes up
    // (answered Yes) and this version is recorded.
    EXPECT_TRUE(start());
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(desktop.messageBoxes()[0].title, "Sanity Check");
    EXPECT_EQ(db.scalar("select ShortValue from dbo.System_Params where ParameterName = "
                        "'PEVO.KIV.Version'"),
              "2.02.000");
    // A host without a checksum is recorded with this text, so that the next start has something
    // to compare with and stays quiet.
    EXPECT_EQ(db.scalar("select ShortValue from dbo.System_Params where ParameterName = "
                        "'pevo.kiv.imis_checksum'"),
              "missing-imis");

    desktop.clear();
    // The cached parameters are dropped so that the second start reads what the first one really
    // stored in the database.
    InvalidateSysParams();
    EXPECT_TRUE(start(7));
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(EmbeddedInstall, AnAcknowledgedHostStartsWithoutAReminder) {
    // Takes the place of the "Yes" given in the test above, so the start has nothing to ask but
    // still records the version.
    db.acknowledgeHostChanges();
    EXPECT_TRUE(start(9));
    EXPECT_TRUE(desktop.events().empty());
    EXPECT_EQ(db.scalar("select ShortValue from dbo.System_Params where ParameterName = "
                        "'PEVO.KIV.Version'"),
              LibraryVersionText());
}

TEST_F(EmbeddedInstall, TablesHaveTheirColumnsInOrder) {
    EXPECT_EQ(columnNames(db.query("select * from dbo.tkiv_AlertDefinitions")), kDefinitionColumns);
    EXPECT_EQ(columnNames(db.query("select * from dbo.tkiv_AlertOutput")), kOutputColumns);
    EXPECT_EQ(columnNames(db.query("select * from dbo.tkiv_ApiClients")), kClientColumns);
    EXPECT_EQ(columnNames(db.query("select * from dbo.System_Params")),
              (QStringList{"ParameterName", "ShortValue"}));
    // The host's tables are asked for by column name, so further columns in them do not matter,
    // while the tables above must match as a whole.
    EXPECT_EQ(columnNames(db.query("select TABLE_NAME, CODE, SUBSTITUTE from dbo.Gen_Tables")),
              (QStringList{"TABLE_NAME", "CODE", "SUBSTITUTE"}));
    EXPECT_EQ(columnNames(db.query("select UserId, AccessKeywords from dbo.Users")),
              (QStringList{"UserId", "AccessKeywords"}));
}

TEST_F(EmbeddedInstall, RulesTakeDefaultsAndCompareTextWithoutRegardToCase) {
    // The two rows differ in RuleGroup: the first leaves it out and gets the empty default, the
    // second stores an explicit null. The comparison with '' finds only the first, hence the count
    // of 1.
    db.exec(
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED) values ('x', 1);"
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, RuleGroup) "
        "values ('y', 1, null)");
    EXPECT_EQ(db.scalar("select count(*) from dbo.tkiv_AlertDefinitions where ENABLED = 1 and "
                        "RuleGroup = ''"),
              "1");
    // Neither row gave an ALERT_TYPE, so both were filled by the default, and it is found in lower
    // case.
    EXPECT_EQ(db.scalar("select count(*) from dbo.tkiv_AlertDefinitions where ALERT_TYPE = 'sql'"),
              "2");
    db.exec("insert into dbo.Users (UserId, AccessKeywords) values ('JSMITH', 'x,KIVEdit')");
    EXPECT_EQ(db.scalar("select AccessKeywords from dbo.Users where UserId = 'jsmith'"),
              "x,KIVEdit");
}

TEST_F(EmbeddedInstall, MissingFixedTextProcedureIsRefused) {
    db.exec("drop procedure pkiv_calculate_fixed_text");
    EXPECT_FALSE(start());
    // Checked before back() is called, which needs at least one box.
    ASSERT_FALSE(desktop.messageBoxes().empty());
    EXPECT_EQ(desktop.messageBoxes().back().title, "Critical: missing objects");
    EXPECT_EQ(SharedConnection(false), nullptr);
}

// The parameter procedure writes only the system's own parameters, as on SQL Server: any other
// name is refused with an error and nothing is stored.
TEST_F(EmbeddedInstall, WriteSystemParamsRefusesAForeignName) {
    // Gives the first forbidden name an existing row, so the test also covers overwriting a host
    // value and not only adding one.
    db.setParameter("System_Control.Version", "20.1.30");
    // Near misses of the prefix: a host parameter, one with no dot after "KIV", one with the
    // prefix not at the beginning, and an empty name.
    for (const char* name : {"System_Control.Version", "PEVO.KIVX", "XPEVO.KIV.Version", ""}) {
        try {
            db.exec(QStringLiteral("exec dbo.pkiv_WriteSystemParams '%1', 'forged'").arg(name));
            // Reached only when the procedure raised no error. It records the failure and lets the
            // remaining names be tried.
            ADD_FAILURE() << "accepted " << name;
        } catch (const plat::RuntimeError& e) {
            EXPECT_TRUE(e.description().contains("names begin with PEVO.KIV."))
                << e.description().toStdString();
        }
    }
    // Null is a case of its own, because comparing it in SQL is neither true nor false and a plain
    // prefix test could let it through.
    EXPECT_THROW(db.exec("exec dbo.pkiv_WriteSystemParams null, 'forged'"), plat::RuntimeError);
    EXPECT_EQ(db.scalar("select count(*) from dbo.System_Params where ShortValue = 'forged'"), "0");

    db.exec("exec dbo.pkiv_WriteSystemParams 'pevo.kiv.Version', '2.02.000'");
    db.exec("exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Version', '2.03.000'");
    // Joins the number of rows and the value in one text: "1" followed by "2.03.000" gives
    // "12.03.000". So the two spellings share one row and the second write replaced the first.
    EXPECT_EQ(db.scalar("select count(*) || ShortValue from dbo.System_Params where "
                        "ParameterName = 'PEVO.KIV.Version'"),
              "12.03.000");
}

TEST_F(EmbeddedInstall, UpperCaseTableNamesPass) {
    // The new table has a single column and is still accepted: the start-up checks look for the
    // name and not for the columns.
    db.exec("drop table tkiv_AlertOutput; create table TKIV_ALERTOUTPUT (OWNER_SPID int)");
    EXPECT_TRUE(start());
}

TEST(EmbeddedEmpty, AnEmptyDatabaseIsRefused) {
    // There is no fixture here, so the test resets the module's state itself, at the start and
    // again at the end, while the database still exists.
    ResetModuleState();
    plat::db::ConnectionFactory::setMaker({});
    plat::RecordingDesktopServices desktop;
    EmbeddedDatabase empty(EmbeddedDatabase::Install::Nothing);
    EXPECT_FALSE(InitializeConnection(empty.dataSource(), "", "sa", "", 9));
    const auto texts = desktop.messageTexts();
    ASSERT_FALSE(texts.empty());
    // The failed reading of the parameters is reported on the way, but its position is left open.
    // Only the last box is fixed, since the refusal ends the opening.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Error fetching System_Params"), texts.end());
    EXPECT_EQ(desktop.messageBoxes().back().title, "Critical: missing objects");
    ResetModuleState();
}

// --- The SQL Server scripts, read as text.

struct TableDefinition {
    // The two lists run in step: the type at an index belongs to the column at the same index.
    QStringList columns;
    QStringList types;  // lower case, blanks removed
};

QString readScript(const QString& path) {
    // Text mode turns line ends into a single newline, which the multi-line texts compared further
    // down rely on. If the file cannot be opened, the failure is recorded and the text is empty.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    // Comments are removed because a comma, a bracket or a keyword in one would mislead the search
    // for columns. The pattern stops before the newline, so the lines stay separate.
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    return text.remove(comment);
}

// The columns of "create table [dbo.]NAME (...)" in `script`.
TableDefinition table(const QString& script, const QString& name) {
    // Accepts both engines' spellings: "if not exists" and the owner are optional. The name goes
    // into the pattern as it is, so it must not hold characters with a meaning there.
    const QRegularExpression start(
        QStringLiteral("create\\s+table\\s+(if\\s+not\\s+exists\\s+)?(dbo\\.)?%1\\s*\\(").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = start.match(script);
    EXPECT_TRUE(m.hasMatch()) << name.toStdString();
    TableDefinition def;
    // Without a match there is no position to start from. The empty definition then makes the
    // caller's comparison fail too.
    if (!m.hasMatch()) return def;
    // Starts at 1 because the match has already taken the table's opening bracket.
    int depth = 1;
    QString piece;
    QStringList pieces;
    // Splits the list at the commas outside inner brackets. For "A varchar(9), B bit)" the depth
    // goes to 2 and back to 1 around the 9, the comma at depth 1 ends the first piece, and the
    // last bracket brings the depth to 0 and ends the loop.
    for (qsizetype i = m.capturedEnd(); i < script.size() && depth > 0; ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('(')) ++depth;
        // The depth is lowered within the condition, so an inner closing bracket only reduces it
        // and is then added to the piece below, keeping widths such as "(9)" whole.
        if (c == QLatin1Char(')') && --depth == 0) break;
        if (c == QLatin1Char(',') && depth == 1) {
            pieces.append(piece.simplified());
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last column is followed by the closing bracket and not by a comma, so it is added here.
    pieces.append(piece.simplified());
    for (const QString& p : pieces) {
        // simplified() has left single blanks between the words, so the first word is the name and
        // the second the type. Pieces that begin with "constraint" or "primary" describe the table
        // and are no columns.
        const QString first = p.section(QLatin1Char(' '), 0, 0);
        if (first.compare("constraint", Qt::CaseInsensitive) == 0 ||
            first.compare("primary", Qt::CaseInsensitive) == 0)
            continue;
        def.columns.append(first);
        QString type = p.section(QLatin1Char(' '), 1, 1).toLower();
        // Drops the leading "n" only where "varchar" follows, so "nvarchar(255)" and
        // "varchar(255)" compare as equal while other types beginning with "n" stay as they are.
        type.remove(QRegularExpression(QStringLiteral("^n(?=varchar)")));
        def.types.append(type);
    }
    return def;
}

TEST(ServerScripts, CreateTheSameTablesAsTheEmbeddedOnes) {
    const QString server = readScript(EmbeddedDatabase::sqlDirectory() + "/KIV_install.sql");
    const QString embedded =
        readScript(EmbeddedDatabase::embeddedScriptDirectory() + "/KIV_install.sql");
    for (const QString& name :
         {QStringLiteral("tkiv_AlertDefinitions"), QStringLiteral("tkiv_AlertOutput"),
          QStringLiteral("tkiv_ApiClients")}) {
        const TableDefinition s = table(server, name);
        const TableDefinition e = table(embedded, name);
        EXPECT_EQ(s.columns, e.columns) << name.toStdString();
        // Text widths agree (the identity key is spelled differently by each engine).
        for (qsizetype i = 0; i < std::min(s.types.size(), e.types.size()); ++i) {
            // The loop runs to the end of the shorter list, so differing column counts, which the
            // comparison above reports, cannot lead to an index out of range.
            if (s.types[i].contains("varchar")) {
                EXPECT_EQ(s.types[i], e.types[i]) << s.columns[i].toStdString();
            }
        }
    }
    const TableDefinition definitions = table(server, "tkiv_AlertDefinitions");
    EXPECT_EQ(definitions.columns, kDefinitionColumns);
    // Begins after SEQN, the identity key, whose type is left out of the comparison.
    EXPECT_EQ(definitions.types.mid(1), (QStringList{"varchar(3072)", "bit", "varchar(255)",
                                                     "varchar(9)", "varchar(20)", "varchar(20)"}));
    EXPECT_EQ(table(server, "tkiv_AlertOutput").columns, kOutputColumns);
    const TableDefinition clients = table(server, "tkiv_ApiClients");
    EXPECT_EQ(clients.columns, kClientColumns);
    EXPECT_EQ(clients.types,
              (QStringList{"varchar(50)", "char(64)", "varchar(400)", "bit", "bit"}));
    // Compares all types of this table, including "char(64)" and the bits, which the loop above
    // passes over because they are not varchar.
    EXPECT_EQ(table(embedded, "tkiv_ApiClients").types, clients.types);
}

TEST(ServerScripts, CanRunTwiceAndCreateTheProceduresAndIndex) {
    const QString install = readScript(EmbeddedDatabase::sqlDirectory() + "/KIV_install.sql");
    const QString fixed = readScript(EmbeddedDatabase::sqlDirectory() + "/KIV_fixed_text.sql");
    const QString embeddedInstall =
        readScript(EmbeddedDatabase::embeddedScriptDirectory() + "/KIV_install.sql");
    const QString embeddedFixed =
        readScript(EmbeddedDatabase::embeddedScriptDirectory() + "/KIV_fixed_text.sql");

    // Each table only when missing; each procedure created as a stub when missing, then altered.
    for (const char* name : {"tkiv_AlertDefinitions", "tkiv_AlertOutput", "tkiv_ApiClients"})
        EXPECT_TRUE(install.contains(
            QStringLiteral(
                "if object_id(N'dbo.%1', N'U') is null\nbegin\n    create table dbo.%1 (")
                .arg(name)))
            << name;
    // Needs both parts. SQL Server wants "create procedure" first in its batch, so inside the "if"
    // the stub is made through exec. The "alter" then sets the real body on a first run and on
    // later ones, and keeps the permissions already granted.
    const auto procedureGuarded = [](const QString& script, const QString& name) {
        return script.contains(
                   QStringLiteral("if object_id(N'dbo.%1', N'P') is null\n    exec (N'create "
                                  "procedure dbo.%1 as return 0')")
                       .arg(name)) &&
               script.contains(QStringLiteral("alter procedure dbo.%1\n").arg(name));
    };
    EXPECT_TRUE(procedureGuarded(install, "pkiv_WriteSystemParams"));
    EXPECT_TRUE(procedureGuarded(fixed, "pkiv_calculate_fixed_text"));
    // A line that itself begins with "create procedure" would fail on the second run. The stub is
    // not caught, since its text stands inside exec and not at the start of a line.
    EXPECT_FALSE(install.contains(QRegularExpression(
        "^\\s*create\\s+procedure",
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)));

    // Same procedures with the same parameters in both engines' scripts.
    const QRegularExpression params(QStringLiteral("@(\\w+) n?varchar"));
    // Collects the names in the order of their declarations. A name counts only when a varchar
    // type follows it, so a plain use of the parameter in the procedure's body is not listed
    // again.
    const auto parameterNames = [&](const QString& script) {
        QStringList names;
        for (auto it = params.globalMatch(script); it.hasNext();)
            names.append(it.next().captured(1));
        return names;
    };
    EXPECT_EQ(parameterNames(install), (QStringList{"ParameterName", "ShortValue"}));
    EXPECT_EQ(parameterNames(embeddedInstall), parameterNames(install));
    EXPECT_EQ(parameterNames(fixed), (QStringList{"ID", "AuthID"}));
    EXPECT_EQ(parameterNames(embeddedFixed), parameterNames(fixed));

    // The output table is read and cleared by owner: clustered on it where the engine can.
    EXPECT_TRUE(
        install.contains("type = 1)\n    create clustered index IX_tkiv_AlertOutput_OWNER_SPID on "
                         "dbo.tkiv_AlertOutput (OWNER_SPID)"));
    EXPECT_TRUE(embeddedInstall.contains(
        "create index if not exists IX_tkiv_AlertOutput_OWNER_SPID on tkiv_AlertOutput "
        "(OWNER_SPID)"));

    // Procedures keep the same session settings whichever tool runs the script.
    for (const QString* script : {&install, &fixed}) {
        // The settings must come before the first stub, because SQL Server stores these two with
        // the procedure when it is created or altered and uses them whenever it runs. Each search
        // text includes the "go" that ends the setting's batch.
        const qsizetype firstProcedure = script->indexOf("exec (N'create procedure");
        EXPECT_GT(firstProcedure, 0);
        for (const char* setting : {"set ansi_nulls on\ngo\n", "set quoted_identifier on\ngo\n"}) {
            const qsizetype at = script->indexOf(setting);
            // indexOf gives -1 for a missing text, which is also less than firstProcedure, so the
            // lower bound is needed to notice a missing setting.
            EXPECT_TRUE(at >= 0 && at < firstProcedure) << setting;
        }
    }

    // Only the rule editors may change rules; everybody may read them and disable one.
    const QStringList grants =
        install.split('\n').filter(QRegularExpression(QStringLiteral("^grant ")));
    // The list is compared whole and in order, so an added grant fails the test as surely as a
    // missing one. The public's update is limited to the ENABLED column, while the editors' covers
    // the whole row.
    EXPECT_EQ(grants, (QStringList{
                          "grant select on dbo.tkiv_AlertDefinitions to public",
                          "grant update (ENABLED) on dbo.tkiv_AlertDefinitions to public",
                          "grant select on dbo.tkiv_AlertDefinitions to KIV_Editors",
                          "grant insert on dbo.tkiv_AlertDefinitions to KIV_Editors",
                          "grant update on dbo.tkiv_AlertDefinitions to KIV_Editors",
                          "grant delete on dbo.tkiv_AlertDefinitions to KIV_Editors",
                          "grant select on dbo.tkiv_AlertOutput to public",
                          "grant insert on dbo.tkiv_AlertOutput to public",
                          "grant update on dbo.tkiv_AlertOutput to public",
                          "grant delete on dbo.tkiv_AlertOutput to public",
                          "grant execute on dbo.pkiv_WriteSystemParams to public",
                          "grant select on dbo.tkiv_ApiClients to KIV_Service",
                      }));
    EXPECT_TRUE(
        install.contains("if database_principal_id(N'KIV_Editors') is null\n    create "
                         "role KIV_Editors"));
    // The API clients are read by the service's role only; the public cannot see them.
    EXPECT_TRUE(
        install.contains("if database_principal_id(N'KIV_Service') is null\n    create "
                         "role KIV_Service"));
}

}  // namespace
}  // namespace test
