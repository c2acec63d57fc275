// kiv-sql's command line: what each option sets, and the mistakes that end with status 2.
#include <gtest/gtest.h>

#include "SqlToolOptions.h"

namespace {

// Puts the program name in front, as a real argument list has it, so the cases list only what a
// user types. The list is taken by value, which leaves the caller's copy unchanged.
SqlToolOptions::Outcome parse(QStringList args, SqlToolOptions& options, QString& message) {
    args.prepend(QStringLiteral("kiv-sql"));
    return options.parse(args, message);
}

}  // namespace

TEST(SqlToolOptions, ReadsEveryOptionSeparateOrJoined) {
    SqlToolOptions o;
    QString message;
    // Separate and joined values are mixed on purpose: "-dIMIS", "-itwo.sql" and "-h-1" carry
    // theirs in the same argument. The values "-1" and "-" begin with a dash and must still be
    // read as values, not as options.
    ASSERT_EQ(parse({"-S", "/tmp/a b.db", "-dIMIS", "-U", "sa", "-i", "one.sql", "-itwo.sql", "-o",
                     "out.txt", "-s", ";", "-h-1", "-W", "--csv", "--quiet", "-b", "-i", "-"},
                    o, message),
              SqlToolOptions::Outcome::Run)
        << message.toStdString();
    EXPECT_EQ(o.server, QStringLiteral("/tmp/a b.db"));
    EXPECT_EQ(o.database, QStringLiteral("IMIS"));
    EXPECT_EQ(o.login, QStringLiteral("sa"));
    // Each -i adds to the list instead of replacing it, and the order of the command line is kept.
    EXPECT_EQ(o.inputFiles, (QStringList{"one.sql", "two.sql", "-"}));
    EXPECT_TRUE(o.stopOnError);
    EXPECT_EQ(o.outputFile, QStringLiteral("out.txt"));
    EXPECT_EQ(o.columnSeparator(), QStringLiteral(";"));
    EXPECT_EQ(o.headers, -1);
    EXPECT_TRUE(o.trim);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.format, SqlToolOptions::Format::Csv);

    SqlToolOptions defaults;
    ASSERT_EQ(parse({"-S", "x.db", "-Q", "select 1"}, defaults, message),
              SqlToolOptions::Outcome::Run);
    EXPECT_TRUE(defaults.haveQuery);
    EXPECT_EQ(defaults.columnSeparator(), QStringLiteral("\t"));
    EXPECT_EQ(defaults.headers, 0);
    // The format is changed after parsing, and the separator still turns from tab to comma. The
    // default is thus worked out when columnSeparator is called, not stored by parse.
    defaults.format = SqlToolOptions::Format::Csv;
    EXPECT_EQ(defaults.columnSeparator(), QStringLiteral(","));
}

TEST(SqlToolOptions, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-?"}) {
        // There is no -S here, although a normal run requires it, so help must be answered before
        // that check.
        SqlToolOptions o;
        QString message;
        // Help wins even over options that would be mistakes later.
        EXPECT_EQ(parse({option}, o, message), SqlToolOptions::Outcome::Help) << option;
        EXPECT_TRUE(message.startsWith(QStringLiteral("usage: kiv-sql"))) << option;
    }
    SqlToolOptions o;
    QString message;
    // The version shares the Help outcome; only the message tells the two apart.
    EXPECT_EQ(parse({"--version"}, o, message), SqlToolOptions::Outcome::Help);
    EXPECT_TRUE(message.startsWith(QStringLiteral("kiv-sql "))) << message.toStdString();
}

TEST(SqlToolOptions, MistakesAreUsageErrors) {
    // Each case pairs a command line with a fragment that its message must contain. Apart from the
    // cases about -S itself, a valid -S is given, so that a missing server cannot hide the mistake
    // being tested.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"-S", "x.db", "-x"}, "Unknown option 'x'"},
        {{"-S", "x.db", "--Quiet"}, "Unknown option 'Quiet'"},
        {{"-S", "x.db", "stray"}, "unexpected argument stray"},
        {{"-S", "x.db", "-Q"}, "Missing value after '-Q'"},
        {{"-S"}, "Missing value after '-S'"},
        // A password is refused, and not repeated, however it is joined.
        {{"-S", "x.db", "-Psecret"}, "KIV_SQL_PASSWORD"},
        {{"-S", "x.db", "-P", "secret"}, "KIV_SQL_PASSWORD"},
        // Joined to another letter, it is not spelled out letter by letter either.
        {{"-S", "x.db", "-psecret"}, "Unknown option 'p'."},
        {{"-Q", "select 1"}, "option -S is required"},
        {{"-S", "x.db", "-Q", "  "}, "option -Q needs a query"},
        {{"-S", "x.db", "-Q", "select 1", "-i", "a.sql"}, "cannot be used together"},
        {{"-S", "x.db", "-h", "many"}, "option -h needs"},
        {{"-S", "x.db", "-h", "-2"}, "option -h needs"},
        {{"-S", "x.db", "-s", ""}, "option -s needs a separator"},
    };
    for (const auto& c : cases) {
        // Fresh options for each case keep values set by one command line from reaching the next.
        SqlToolOptions o;
        QString message;
        EXPECT_EQ(parse(c.args, o, message), SqlToolOptions::Outcome::Invalid)
            << c.args.join(' ').toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        // Checked for every case, but it matters for the three whose arguments contain the word:
        // the message may name the option, never the text joined to it or following it.
        EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("kiv-sql --help")));
    }
}
