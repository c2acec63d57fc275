/*
 * Checks how a shell-style open request is split into words, told apart by target and turned into
 * a result code. Programs are started directly with their parameters as plain arguments, while
 * addresses and documents go to the opener callback given to the launcher. Results above 32 mean
 * success and the smaller ones tested here name the kind of failure. The fixture builds a
 * temporary folder with a small script that writes down its arguments, and because that script
 * runs detached, a test has to wait for its output file before it looks at the effects.
 */
#include "platform/ShellLauncher.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/ShellWords.h"

using plat::ShellLauncher;

namespace {

struct SplitCase {
    const char* text;
    QStringList words;
};

// GoogleTest finds this by argument-dependent lookup and prints the input text for a case. Without
// it the parameter would be shown as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.text;
}

class ShellWordsSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ShellWordsSplit, SplitsLikeAShellWithoutExpanding) {
    EXPECT_EQ(plat::ShellWords::split(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellWordsSplit,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"  a   b  ", {"a", "b"}},
                      SplitCase{R"("two words" 'single quoted')", {"two words", "single quoted"}},
                      SplitCase{R"(a"b c"d)", {"ab cd"}}, SplitCase{R"("" x)", {"", "x"}},
                      SplitCase{R"(say\ hi \"q\")", {"say hi", "\"q\""}},
                      SplitCase{R"("in \"quotes\"")", {"in \"quotes\""}},
                      SplitCase{R"(C:\temp\file.txt \\server\share)",
                                {"C:\\temp\\file.txt", "\\\\server\\share"}},
                      SplitCase{"; rm -rf x", {";", "rm", "-rf", "x"}},
                      SplitCase{"$(touch pwned) `id`", {"$(touch", "pwned)", "`id`"}},
                      SplitCase{R"('unterminated quote)", {"unterminated quote"}}));

// The # in a#b is inside a word and the one in "# 1" is quoted, so both are kept as text.
TEST(ShellWords, CommentsEndTheLineOnlyAtAWordStart) {
    const plat::ShellWords::Options comments{.comments = true};
    EXPECT_EQ(plat::ShellWords::split("# whole line", comments), QStringList{});
    EXPECT_EQ(plat::ShellWords::split("value url=a#b # note", comments),
              (QStringList{"value", "url=a#b"}));
    EXPECT_EQ(plat::ShellWords::split("menu \"# 1\"", comments), (QStringList{"menu", "# 1"}));
}

// A program that writes its arguments, one per line, to "args.out" in its working directory.
class ShellLaunch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        work = dir.filePath("work");
        ASSERT_TRUE(QDir().mkpath(work + "/x"));  // what "rm -rf x" would remove
        ASSERT_TRUE(QDir().mkpath(dir.filePath("dir with space")));
        // The spaces in the folder and file names make sure that the program path is not cut at a
        // blank.
        program = dir.filePath("dir with space/print args.sh");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes to args.tmp and renames it when done, so a test that sees args.out can
        // read the complete list and never a half-written one.
        f.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\n"
            "mv args.tmp args.out\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    // The detached program runs on its own; wait for its output.
    QStringList argumentsWritten() {
        const QString out = work + "/args.out";
        // The wait is limited to ten seconds, so a program that never started fails the comparison
        // with "(no output)" and does not hang the run.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(out) && !deadline.hasExpired()) QThread::msleep(10);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly)) return {"(no output)"};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // Each line ends in a newline, so splitting "a\nb\n" gives "a", "b" and an empty piece
        // that is no argument.
        lines.removeLast();
        return lines;
    }

    QTemporaryDir dir;
    QString work, program;
    std::vector<QUrl> opened;
    // Records the address and reports success. It writes to opened, which is declared earlier and
    // therefore exists before the launcher does.
    ShellLauncher launcher{[this](const QUrl& url) {
        opened.push_back(url);
        return true;
    }};
};

TEST_F(ShellLaunch, StartsAProgramWithItsParametersAsPlainArguments) {
    const QString parameters =
        R"p(first "second arg" 'third' ; rm -rf x "$(touch pwned)" `touch pwned2` | cat > y)p";
    // The program path is quoted here and bare in the next test; both forms are accepted, even
    // with spaces in the path.
    const long result = launcher.open("open", '"' + program + '"', parameters, work, 1);
    EXPECT_GT(result, 32);
    // Backticks do not quote, so `touch pwned2` arrives as two arguments. Waiting for the output
    // here also means that the checks below look at the folder after the script has finished its
    // work.
    EXPECT_EQ(argumentsWritten(),
              (QStringList{"first", "second arg", "third", ";", "rm", "-rf", "x", "$(touch pwned)",
                           "`touch", "pwned2`", "|", "cat", ">", "y"}));
    // Nothing of the parameters ran.
    EXPECT_TRUE(QDir(work + "/x").exists());
    EXPECT_FALSE(QFile::exists(work + "/pwned"));
    EXPECT_FALSE(QFile::exists(work + "/pwned2"));
    EXPECT_FALSE(QFile::exists(work + "/y"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ShellLaunch, FindsARelativeProgramInTheDirectory) {
    // The relative path starts from the working directory passed in, not from that of the test
    // process. An empty operation acts like "open".
    EXPECT_GT(launcher.open("", "../dir with space/print args.sh", "only", work, 1), 32);
    EXPECT_EQ(argumentsWritten(), QStringList{"only"});
}

struct FailureCase {
    const char* name;
    const char* operation;
    QString file;  // relative to the temporary folder unless it has a scheme
    QString directory;
    long expected;
};

TEST_F(ShellLaunch, ReportsFailuresWithTheShellsCodes) {
    // A missing last component gives 2, while a missing folder on the way to it, or a missing
    // working directory, gives 3.
    const std::vector<FailureCase> cases{
        {"missing file", "open", "work/missing.doc", "", 2},
        {"missing program", "open", "work/missing.exe", "work", 2},
        {"missing folder of the file", "open", "nowhere/missing.doc", "", 3},
        {"missing working directory", "open", "dir with space/print args.sh", "nowhere", 3},
        {"empty file", "open", "", "", 2},
        {"missing file address", "open", "file:///nowhere/at/all.txt", "", 3},
        {"unknown verb for a program", "print", "dir with space/print args.sh", "", 31},
    };
    for (const FailureCase& c : cases) {
        // Empty names and addresses with a scheme are passed unchanged. Joining an empty name to
        // the temporary folder would yield the folder itself and no longer test an empty file.
        const QString file =
            c.file.isEmpty() || ShellLauncher::hasScheme(c.file) ? c.file : dir.filePath(c.file);
        const QString directory = c.directory.isEmpty() ? QString() : dir.filePath(c.directory);
        EXPECT_EQ(launcher.open(c.operation, file, "", directory, 1), c.expected) << c.name;
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(QFile::exists(work + "/args.out"));
}

TEST_F(ShellLaunch, AddressesAndDocumentsGoToTheDesktopOpener) {
    const QString document = work + "/notes.txt";
    QFile f(document);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program");
    f.close();
    // Shared drives mark every file executable; a document still opens as a document.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);

    // The address reaches the opener as it was written, with $(id) still plain text.
    EXPECT_GT(launcher.open("open", "https://example.org/a?b=1&c=$(id)", "", "", 1), 32);
    EXPECT_GT(launcher.open("", "mailto:office@example.org", "", "", 1), 32);
    EXPECT_GT(launcher.open("open", document, "ignored", "", 1), 32);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].toString(), "https://example.org/a?b=1&c=$(id)");
    EXPECT_EQ(opened[1].scheme(), "mailto");
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(document));

    // An opener that declines turns into code 31, for addresses and for existing documents alike.
    ShellLauncher noHandler([](const QUrl&) { return false; });
    EXPECT_EQ(noHandler.open("open", "https://example.org", "", "", 1), 31);
    EXPECT_EQ(noHandler.open("open", document, "", "", 1), 31);
}

// A single letter before the colon is a drive, so C:\docs has no scheme although mailto: has one.
TEST(ShellLauncher, TellsSchemesFromDrivesAndPaths) {
    EXPECT_TRUE(ShellLauncher::hasScheme("https://example.org"));
    EXPECT_TRUE(ShellLauncher::hasScheme("mailto:a@b.org"));
    EXPECT_TRUE(ShellLauncher::hasScheme("file:///tmp/x"));
    EXPECT_FALSE(ShellLauncher::hasScheme("C:\\docs\\x.doc"));
    EXPECT_FALSE(ShellLauncher::hasScheme("/usr/bin/env"));
    EXPECT_FALSE(ShellLauncher::hasScheme("report.pdf"));
}

}  // namespace
