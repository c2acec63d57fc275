#pragma once
// A request as the routes see it and the response they give, free of the HTTP library: the
// server parses and limits the bytes, the routes work on these.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/QueryString.h"

namespace serve {

using Clock = std::chrono::steady_clock;

// Why a request's work should stop before it is done.
class StopSignal {
  public:
    enum class Reason { None, ClientGone, Deadline };

    explicit StopSignal(Clock::time_point deadline) : deadline_(deadline) {}
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // The client closed its connection (any thread).
    void clientGone() { gone_.store(true, std::memory_order_relaxed); }
    // Why the work should stop now, or None.
    Reason reason() const {
        if (gone_.load(std::memory_order_relaxed)) return Reason::ClientGone;
        return Clock::now() >= deadline_ ? Reason::Deadline : Reason::None;
    }
    Clock::time_point deadline() const { return deadline_; }

  private:
    std::atomic<bool> gone_{false};
    Clock::time_point deadline_;
};

struct Request {
    std::string method;  // as sent, e.g. "GET"
    std::string target;  // as sent: path and query
    std::string path;    // the target up to "?"
    QueryString query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Clock::time_point received;
    std::shared_ptr<StopSignal> stop;

    // The first header of that name (any letter case), or empty.
    std::string_view header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // besides type and length
    // The connection is closed after this response.
    bool close = false;

    // A JSON body.
    static Response json(int status, const QJsonObject& body);
    // {"error": message} with that status.
    static Response error(int status, const QString& message);
};

// The standard reason phrase of a status ("Not Found").
std::string_view reasonPhrase(int status);

}  // namespace serve
