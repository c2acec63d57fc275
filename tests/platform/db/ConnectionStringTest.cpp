// Connection strings: which engine a data source names, reading values back, and quoting a
// value so that it reads back whole.
#include <gtest/gtest.h>

#include "platform/db/ConnectionString.h"

using plat::db::ConnectionString;

namespace {

// The name is matched at its ends and without regard to case: a ".db" ending or a "file:" start
// makes a source embedded. "alerts.dbx" merely contains ".db" and is not, nor is an empty source.
TEST(ConnectionStringTest, EngineChoiceAndValues) {
    struct {
        const char* source;
        bool embedded;
    } choices[] = {{"alerts.db", true},  {"C:/data/ALERTS.DB", true}, {"file:alerts?mode=ro", true},
                   {"FILE:x", true},     {"sqlserver01", false},      {"host\\instance", false},
                   {"host,1433", false}, {"alerts.dbx", false},       {"", false}};
    for (const auto& t : choices)
        EXPECT_EQ(ConnectionString::isEmbeddedDataSource(QString::fromUtf8(t.source)), t.embedded)
            << t.source;

    // The key is written "data source" here and asked for as "Data Source" below. Quotes enclose
    // the password, so its ";" does not end the value and the doubled quote reads as one: 'p;w''x'
    // gives p;w'x.
    const ConnectionString cs(
        QStringLiteral("Provider=MSDASQL;Application Name=KIV;data source=S;Initial Catalog=D;User "
                       "ID=U;Password='p;w''x'"));
    EXPECT_EQ(cs.value(QStringLiteral("Data Source")), QStringLiteral("S"));
    EXPECT_EQ(cs.value(QStringLiteral("initial catalog")), QStringLiteral("D"));
    EXPECT_EQ(cs.value(QStringLiteral("Password")), QStringLiteral("p;w'x"));
    EXPECT_EQ(cs.value(QStringLiteral("Absent")), QString());

    // A value put in with quoteValue reads back whole, whatever it holds.
    for (const char* raw :
         {"plain", "p;Data Source=evil", "{braced}x", "'quoted'", "\"dq", " pad ", "a}b;c", ""}) {
        const QString value = QString::fromUtf8(raw);
        const ConnectionString built(QStringLiteral("Data Source=S;Password=") +
                                     ConnectionString::quoteValue(value) +
                                     QStringLiteral(";User ID=U"));
        EXPECT_EQ(built.value(QStringLiteral("Password")), value) << raw;
        // The keys on both sides show whether the value spilled over. Unquoted, "p;Data
        // Source=evil" would cut the password to "p" and bring in a second Data Source.
        EXPECT_EQ(built.value(QStringLiteral("Data Source")), QStringLiteral("S")) << raw;
        EXPECT_EQ(built.value(QStringLiteral("User ID")), QStringLiteral("U")) << raw;
    }
    // A value with no special character gets no quotes added.
    EXPECT_EQ(ConnectionString::quoteValue(QStringLiteral("plain")), QStringLiteral("plain"));
}

}  // namespace
