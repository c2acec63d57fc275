#pragma once
// The real kiv-serve in a process of its own, for tests over HTTP on the loopback, and a small
// HTTP/1.1 client that speaks to it byte for byte.
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

// What a kiv-serve command (--add-client, --list-clients ...) printed, and its exit status.
struct CommandResult {
    int status = -1;
    QString out;
    QString err;
};

// Runs kiv-serve with `arguments` to its end.
CommandResult runServe(const QStringList& arguments);

class ServeProcess {
  public:
    // Starts kiv-serve with `arguments` and "--listen 127.0.0.1:0", and waits for its
    // "listening on" line.
    explicit ServeProcess(const QStringList& arguments);
    // Stops it with SIGTERM when it still runs.
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    int port() const { return port_; }
    void signal(int number) const;
    // Waits for the end (at most `limit`) and gives the exit status, -1 when it did not end.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The lines of standard error so far.
    std::vector<std::string> log() const;
    // Waits until a line of standard error holds `text`.
    bool waitForLog(const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  private:
    int pid_ = -1;
    int port_ = 0;
    int status_ = -1;
    bool ended_ = false;
    std::thread reader_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool closed = false;  // the connection ended without (the rest of) an answer
};

class HttpClient {
  public:
    explicit HttpClient(int port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void send(const std::string& bytes);
    HttpReply read(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // A request and its answer on this connection.
    HttpReply request(const std::string& method, const std::string& target,
                      const std::vector<std::string>& headers = {}, const std::string& body = {});
    HttpReply get(const std::string& target, const std::string& token = {});
    void close();

  private:
    int fd_ = -1;
    std::string pending_;
};

// A query value percent-encoded.
std::string encode(const QString& value);

}  // namespace test
