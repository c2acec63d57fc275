// The encryption FreeTDS asks for in the login handshake, watched on a loopback listener that
// reads the client's first packet (the pre-login message) and closes: no SQL Server needed.
// Covers connections by host, by freetds.conf section and by data source, and that a plain
// host name goes to SQL Server's port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <optional>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"
#include "platform/db/ClientConnection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/TdsServer.h"
#include "support/PgServer.h"

using namespace plat::db;

namespace {

// Listens on 127.0.0.1 (an own port, or the one asked for) for one client and gives the
// ENCRYPTION option of its pre-login packet: 0 encryption off but available (FreeTDS's
// "request"), 1 on ("require"), 2 not supported ("off").
class PreloginListener {
  public:
    explicit PreloginListener(int port = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        result_ = std::async(std::launch::async, [this] { return acceptOne(); });
    }
    ~PreloginListener() {
        if (result_.valid()) result_.wait();
        if (fd_ >= 0) close(fd_);
    }
    bool listening() const { return fd_ >= 0; }
    int port() const { return port_; }
    // The option's byte, or nothing when no client came or the packet had none.
    std::optional<int> encryption() { return result_.get(); }

  private:
    std::optional<int> acceptOne() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return std::nullopt;
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return std::nullopt;
        QByteArray packet;
        char buffer[4096];
        while (packet.size() < 8 || packet.size() < ((uchar(packet[2]) << 8) | uchar(packet[3]))) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 10000) <= 0) break;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            packet.append(buffer, n);
        }
        close(client);
        close(fd_);  // no second attempt (FreeTDS retries older protocols) gets in
        fd_ = -1;
        if (packet.size() < 8 || uchar(packet[0]) != 0x12) return std::nullopt;
        // Options: type, offset and length (big-endian, from the start of the data), up to 0xFF.
        const QByteArray data = packet.mid(8);
        for (qsizetype i = 0; i + 5 <= data.size() && uchar(data[i]) != 0xFF; i += 5) {
            const int offset = (uchar(data[i + 1]) << 8) | uchar(data[i + 2]);
            if (uchar(data[i]) == 0x01 && offset < data.size()) return uchar(data[offset]);
        }
        return std::nullopt;
    }

    int fd_ = -1;
    int port_ = 0;
    std::future<std::optional<int>> result_;
};

// Sets an environment variable for one scope (unset when `value` is null).
class EnvSetting {
  public:
    EnvSetting(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvSetting() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class TdsHandshake : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFile::exists(dbtest::kTdsDriver)) GTEST_SKIP() << "FreeTDS ODBC driver not installed";
        dbtest::odbc();
        conf_ = dir_.filePath(QStringLiteral("freetds.conf"));
        writeConf(QString());
    }
    void writeConf(const QString& text) {
        QFile f(conf_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Opens (and fails: the listener hangs up) a login on `dataSource` as the panel does, and
    // gives what the listener read.
    std::optional<int> handshake(const QString& dataSource, PreloginListener& listener) {
        ClientConnection c;
        c.setConnectionTimeout(5);
        EXPECT_THROW(
            c.open(ConnectionString::forLogin(dataSource, QStringLiteral("imis"),
                                              QStringLiteral("kiv"), QStringLiteral("pw"))),
            plat::RuntimeError);
        return listener.encryption();
    }
    QTemporaryDir dir_;
    QString conf_;
    EnvSetting confFile_{"FREETDSCONF", nullptr};
};

}  // namespace

TEST(TdsServerSettings, NamesTheServerAsFreeTdsReadsIt) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("freetds.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[global]\n\ttds version = auto\n; comment\n[Prod]\n\thost = sqlprod01\n"
        "\tencryption = require\n\tca file = /etc/ssl/ca.pem\n");
    f.close();
    const FreeTdsConf conf = FreeTdsConf::read(f.fileName());
    struct Case {
        const char* dataSource;
        const char* level;
        const char* expected;
    } cases[] = {
        {"sqlprod01", "", "Server=sqlprod01;Port=1433;Encryption=request"},
        {"sqlprod01,14330", "", "Server=sqlprod01;Port=14330;Encryption=request"},
        {"sqlprod01\\IMIS", "", "Server=sqlprod01\\IMIS;Encryption=request"},
        {"10.1.2.3", "require", "Server=10.1.2.3;Port=1433;Encryption=require"},
        // A section keeps its own settings unless the login sets a level.
        {"prod", "", "Servername=prod"},
        {"PROD", "off", "Servername=PROD;Encryption=off"},
        {"global", "", "Server=global;Port=1433;Encryption=request"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            tdsServerSettings(QString::fromUtf8(c.dataSource), conf, QString::fromUtf8(c.level)),
            QString::fromUtf8(c.expected))
            << c.dataSource;
    EXPECT_EQ(conf.value(QStringLiteral("prod"), QStringLiteral("CA File")),
              QStringLiteral("/etc/ssl/ca.pem"));
    // [global]'s level reaches the forms FreeTDS configures without the file.
    QFile g(dir.filePath(QStringLiteral("global.conf")));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("[global]\n  Encryption = Require\n");
    g.close();
    EXPECT_EQ(tdsServerSettings(QStringLiteral("h"), FreeTdsConf::read(g.fileName()), {}),
              QStringLiteral("Server=h;Port=1433;Encryption=require"));
    EXPECT_EQ(tdsEncryptionLevel(QStringLiteral(" REQUIRE ")), QStringLiteral("require"));
    EXPECT_TRUE(tdsEncryptionLevel(QStringLiteral("yes")).isEmpty());
}

TEST_F(TdsHandshake, HostConnectionAsksForTheLevelSet) {
    struct Case {
        const char* setting;  // KIV_TDS_ENCRYPTION
        const char* global;   // freetds.conf [global] encryption
        int expected;
    } cases[] = {
        {nullptr, nullptr, 0},  // request by default
        {"require", nullptr, 1},   {"off", nullptr, 2},
        {nullptr, "require", 1},  // as tsql reads it
        {"request", "require", 0},
    };
    for (const Case& c : cases) {
        writeConf(c.global
                      ? QStringLiteral("[global]\nencryption = %1\n").arg(QLatin1String(c.global))
                      : QString());
        const EnvSetting confFile("FREETDSCONF", conf_.toLocal8Bit().constData());
        const EnvSetting level("KIV_TDS_ENCRYPTION", c.setting);
        PreloginListener listener;
        ASSERT_TRUE(listener.listening());
        EXPECT_EQ(handshake(QStringLiteral("127.0.0.1,%1").arg(listener.port()), listener),
                  c.expected)
            << (c.setting ? c.setting : "-") << " / " << (c.global ? c.global : "-");
    }
}

TEST_F(TdsHandshake, SectionAndDataSourceConnectionsAskForTheLevelSet) {
    PreloginListener first;
    ASSERT_TRUE(first.listening());
    writeConf(QStringLiteral("[kivsection]\nhost = 127.0.0.1\nport = %1\nencryption = require\n")
                  .arg(first.port()));
    const EnvSetting confFile("FREETDSCONF", conf_.toLocal8Bit().constData());
    {
        const EnvSetting level("KIV_TDS_ENCRYPTION", nullptr);
        EXPECT_EQ(handshake(QStringLiteral("kivsection"), first), 1) << "the section's own level";
    }
    PreloginListener tds;
    ASSERT_TRUE(tds.listening());
    dbtest::odbc().addDataSource(
        QStringLiteral("kivtds"),
        QStringLiteral("Driver=FreeTDS\nServer=127.0.0.1\nPort=%1\n").arg(tds.port()));
    {
        const EnvSetting level("KIV_TDS_ENCRYPTION", "require");
        EXPECT_EQ(handshake(QStringLiteral("kivtds"), tds), 1) << "the data source, required";
    }
    PreloginListener again;
    ASSERT_TRUE(again.listening());
    dbtest::odbc().addDataSource(
        QStringLiteral("kivtds2"),
        QStringLiteral("Driver=FreeTDS\nServer=127.0.0.1\nPort=%1\nEncryption=require\n")
            .arg(again.port()));
    {
        const EnvSetting level("KIV_TDS_ENCRYPTION", nullptr);
        EXPECT_EQ(handshake(QStringLiteral("kivtds2"), again), 1) << "the data source's own";
    }
}

TEST_F(TdsHandshake, PlainHostNameReachesSqlServersPort) {
    PreloginListener listener(kSqlServerPort);
    if (!listener.listening())
        GTEST_SKIP() << "port 1433 on the loopback cannot be bound here (taken, or not root)";
    const EnvSetting level("KIV_TDS_ENCRYPTION", nullptr);
    EXPECT_EQ(handshake(QStringLiteral("localhost"), listener), 0);
}

TEST_F(TdsHandshake, UnknownLevelIsRefusedBeforeConnecting) {
    const EnvSetting level("KIV_TDS_ENCRYPTION", "always");
    ClientConnection c;
    try {
        c.open(ConnectionString::forLogin(QStringLiteral("127.0.0.1,1"), {}, {}, {}));
        FAIL() << "opened";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"always\"")))
            << e.description().toStdString();
    }
}
