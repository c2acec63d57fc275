// TaskCentre actions against a client registered under its ProgID.
#include <QTest>

#include "FakeTaskCentre.h"
#include "ItemFixture.h"

namespace {

// The general box that closes every failed action, after the box that names the cause.
const QString kActionError = "An error occurred trying to perform the action.";
// The number appended to this tells how far the action got: 110 reading the task ID, 130 looking
// up the alias, 140 finding the client, 160 logging on, 170 opening the task, 180 reaching its
// variables. The tests pin these numbers, so renumbering the steps breaks them.
const QString kWhere = "\r\nin KIVDetail.ctlAlertDetail.DoActionTaskCentre at line ";

// Gives each test a configured server, a fake client and a task whose variables are chosen to
// probe the matching rules.
class TaskCentreTest : public ItemFixture {
  protected:
    FakeTaskCentre taskCentre;

    TaskCentreTest() {
        // Server, user and password separated by semicolons, passed to Logon in that order.
        container.servers["MAIN"] = "tc01;tcuser;s3cret";
        // Each entry holds name, type, flags and a value that starts unset. Type 0 with flags 1 or
        // 3 is accepted, flags 2 is not, which fits a test of the lowest bit. The tests refer to
        // entries by the index noted beside them.
        taskCentre.variables = {
            {"ID_FROM_KIV", 0, 1, {}},      // 0
            {"USER_FROM_KIV", 0, 3, {}},    // 1
            {"PARAM1_FROM_KIV", 0, 1, {}},  // 2
            {"PARAM2_FROM_KIV", 0, 1, {}},  // 3: a higher match takes the value
            {"PARAM2_FROM_KIV", 0, 3, {}},  // 4
            {"PARAM1_FROM_KIV", 0, 2, {}},  // 5: flags do not match
            {"ID_FROM_KIV", 1, 1, {}},      // 6: type does not match
            {"id_from_kiv", 0, 1, {}},      // 7: the name must match exactly
        };
    }

    // Drives the action as a user would. SetAll comes first because the action text is what
    // enables the button; the click then runs the whole action before it returns, so callers can
    // check the results at once.
    void run(const QString& actionText) {
        kivdetail::AlertOutput r = fullRecord();
        r.sActionType = "TaskCentre";
        r.sActionText = actionText;
        r.sKeyValue = "1234";
        item.SetAll(r);
        QTest::mouseClick(element("cmdAction"), Qt::LeftButton);
    }

    // Joins each recorded call and its argument with a space, so a whole sequence can be compared
    // as plain texts.
    std::vector<QString> containerCalls() const {
        std::vector<QString> names;
        for (const auto& c : container.calls) names.push_back(c.first + " " + c.second);
        return names;
    }
};

TEST_F(TaskCentreTest, QueuesTheTaskWithItsFourVariables) {
    item.setImisUser("MANAGER");
    // The parts are alias, task ID, first and second parameter. The space before 12 does no harm:
    // the task is opened as 12.
    run("MAIN; 12;first;second");

    EXPECT_EQ(desktop.messageTexts(),
              std::vector<QString>{"The action was launched successfully."});
    EXPECT_EQ(containerCalls(), std::vector<QString>{"FetchTaskCentreServerAlias MAIN"});
    // The first creation only checks that the client is installed.
    EXPECT_EQ(taskCentre.calls, QStringList({"create", "create", "Logon 1|tc01|tcuser|s3cret",
                                             "OpenTaskItem 12", "QueueTask"}));
    // Checks the kind of the arguments as well as their printed values.
    EXPECT_EQ(taskCentre.argumentTypes,
              (std::vector<plat::Value::Type>{plat::Value::Type::Int, plat::Value::Type::Int}));
    EXPECT_EQ(taskCentre.valueOf(0), "1234");
    EXPECT_EQ(taskCentre.valueOf(1), "MANAGER");
    EXPECT_EQ(taskCentre.valueOf(2), "first");
    // nullopt means the variable was never written, which differs from an empty text. Entries 3
    // and 4 both match, and only the later one may receive "second".
    EXPECT_EQ(taskCentre.valueOf(3), std::nullopt);
    EXPECT_EQ(taskCentre.valueOf(4), "second");
    for (size_t i : {5u, 6u, 7u}) EXPECT_EQ(taskCentre.valueOf(i), std::nullopt) << i;
    EXPECT_EQ(taskCentre.liveObjects, 0);
    EXPECT_EQ(desktop.processEventsCount(), 2);
}

TEST_F(TaskCentreTest, SplitsTheActionTextBySemicolonsOnly) {
    // Parts after the fourth are ignored; {ID} is not replaced; a config without a password
    // logs on with an empty one; the user comes from ImisUser, never from the record.
    container.servers["TWO"] = "tc02;admin";
    item.setImisUser("MANAGER");
    // ClearAll runs between setting the user and using it, so "MANAGER" below also proves that the
    // user outlives a clear.
    item.ClearAll();
    // Parameters are taken as they stand: "b c " keeps its trailing space, and "d" and "e" are
    // dropped.
    run("TWO;12;{ID};b c ;d;e");
    EXPECT_EQ(taskCentre.calls.at(2), "Logon 1|tc02|admin|");
    EXPECT_EQ(taskCentre.valueOf(1), "MANAGER");
    EXPECT_EQ(taskCentre.valueOf(2), "{ID}");
    EXPECT_EQ(taskCentre.valueOf(4), "b c ");

    // Only an alias and a task ID: both parameters empty. A task without PARAM2 still queues.
    taskCentre.variables.resize(3);
    // Forgets the values of the first run, and the next line its boxes, so the checks below cannot
    // pass on leftovers. The resize before it removed both PARAM2 entries.
    for (auto& v : taskCentre.variables) v.value.reset();
    desktop.clear();
    run("MAIN;12");
    // A parameter missing from the text is still written, as an empty value.
    EXPECT_EQ(taskCentre.valueOf(2), "");
    EXPECT_EQ(taskCentre.calls.last(), "QueueTask");
    EXPECT_EQ(desktop.messageTexts(),
              std::vector<QString>{"The action was launched successfully."});
}

// One way for the action to fail, and how far it should have got.
struct FailureCase {
    const char* name;
    const char* actionText;
    // May be empty, in which case the fake client is left as the fixture made it.
    std::function<void(FakeTaskCentre&)> setUp;
    const char* message;  // followed by the line it failed at
    int line;
    // False for failures at 110: the task ID is checked before the container is asked for the
    // server.
    bool containerAsked;
};

class TaskCentreFailureTest : public TaskCentreTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// Whatever the failure, two boxes appear in fixed order, nothing is queued, every client object is
// released and no box shows the password.
TEST_P(TaskCentreFailureTest, ShowsItsMessageThenTheActionError) {
    const FailureCase& c = GetParam();
    if (c.setUp) c.setUp(taskCentre);
    run(c.actionText);
    EXPECT_EQ(desktop.messageTexts(),
              (std::vector<QString>{QString::fromUtf8(c.message) + kWhere + QString::number(c.line),
                                    kActionError}));
    EXPECT_EQ(desktop.messageBoxes()[0].title, "KIVDetail");
    EXPECT_EQ(desktop.messageBoxes()[0].icon, plat::MsgIcon::None);
    EXPECT_EQ(container.calls.empty(), !c.containerAsked);
    EXPECT_FALSE(taskCentre.calls.contains("QueueTask"));
    EXPECT_EQ(taskCentre.liveObjects, 0);
    for (const auto& box : desktop.messageBoxes()) EXPECT_FALSE(box.text.contains("s3cret"));
}

// "MAIN" has no second part, so the ID quoted is empty. 40000 is a number but exceeds 32767, the
// largest signed 16-bit value, hence the plain "Overflow". " 99" is quoted with its space, exactly
// as written in the action text.
INSTANTIATE_TEST_SUITE_P(
    Failures, TaskCentreFailureTest,
    ::testing::Values(
        FailureCase{"TaskIdNotNumeric",
                    "MAIN;12x;a;b",
                    {},
                    "Unable to convert TaskID value \"12x\" to a number.",
                    110,
                    false},
        FailureCase{"TaskIdMissing",
                    "MAIN",
                    {},
                    "Unable to convert TaskID value \"\" to a number.",
                    110,
                    false},
        FailureCase{"TaskIdBeyond16Bits", "MAIN;40000", {}, "Overflow", 110, false},
        FailureCase{"UnknownAlias",
                    "OTHER;12",
                    {},
                    "Unknown TaskCentre server alias \"OTHER\" in General Lookup/Validation "
                    "Table KIV_TASKCENTRE_SERVERS",
                    130,
                    true},
        FailureCase{"NoSession", "MAIN;12", [](FakeTaskCentre& tc) { tc.logonSucceeds = false; },
                    "Unable to establish TaskCentre session.  Check Server, User, Password "
                    "params.",
                    160, true},
        FailureCase{"LogonErrorNamingThePassword", "MAIN;12",
                    [](FakeTaskCentre& tc) {
                        // The server's own text carries the password. It must be shown with eight
                        // asterisks in its place, whatever the password's length, while the user
                        // name stays readable.
                        tc.logonError = plat::RuntimeError(
                            -2147467259, "Logon of tcuser with password s3cret refused", "TCAPI");
                    },
                    "Logon of tcuser with password ******** refused", 160, true},
        FailureCase{
            "NoTask", "MAIN; 99", {}, "TaskID \" 99\" does not exist or access denied.", 170, true},
        FailureCase{"NoVariables", "MAIN;12",
                    [](FakeTaskCentre& tc) { tc.taskHasVariables = false; },
                    "Unable to access variables collection in TaskCentre API.", 180, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only what the server says is masked: the item's own words stay whole even when the password
// is one of them.
TEST_F(TaskCentreTest, APasswordThatIsOneOfTheItemsWordsLeavesItsMessageWhole) {
    // The password is now a word that the item's own message also contains.
    container.servers["MAIN"] = "tc01;tcuser;TaskID";
    taskCentre.logonError = plat::RuntimeError(-2147467259, "TaskID refused for tcuser", "TCAPI");
    run("MAIN;12");
    ASSERT_FALSE(desktop.messageTexts().empty());
    EXPECT_EQ(desktop.messageTexts()[0], "******** refused for tcuser" + kWhere + "160");

    // With the logon error removed the second run gets past the logon and fails at the task
    // instead, with a message worded by the item.
    taskCentre.logonError.reset();
    desktop.clear();
    run("MAIN; 99");
    ASSERT_FALSE(desktop.messageTexts().empty());
    EXPECT_EQ(desktop.messageTexts()[0],
              "TaskID \" 99\" does not exist or access denied." + kWhere + "170");
}

TEST_F(TaskCentreTest, WithoutTheClientThreeBoxesAppear) {
    // With the ProgID gone the installation check fails first and shows its own box; the calling
    // action then adds its box, and the general one closes.
    plat::AutomationRegistry::unregisterProgId("Iwcltcp.TCAPI");
    run("MAIN;12");
    EXPECT_EQ(
        desktop.messageTexts(),
        (std::vector<QString>{
            "ActiveX component can't create object\r\nin "
            "KIVDetail.ctlAlertDetail.TaskCentreInstalled at line 100\r\nSource: KIVDetail",
            "Unable to invoke TaskCentre.  Is it installed on this workstation?" + kWhere + "140",
            kActionError}));
}

}  // namespace
