#pragma once
// The HTTP/1.1 server: accepts connections on one address, reads requests within the limits,
// keeps connections alive, hands each complete request to the handler and writes its answer.
// The sockets are served by one I/O thread; the handler's work happens elsewhere (the worker
// pool), and its reply may come from any thread. While a request is being worked on, a client
// that closes its connection sets the request's stop signal. SIGINT and SIGTERM stop the
// server: it stops accepting, closes the connections that wait for a request, lets the
// requests in progress finish and answers them with "Connection: close", then run() returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/HttpLimits.h"
#include "http/HttpMessage.h"

namespace serve {

class HttpServer {
  public:
    // Sends the answer to a request; call it exactly once, from any thread.
    using Reply = std::function<void(Response)>;
    // Called on the I/O thread for each complete request.
    using Handler = std::function<void(std::shared_ptr<Request>, Reply)>;
    // Told about each answered or abandoned request: method and path ("-" when unknown),
    // status (499: the client left before the answer) and the time since it arrived.
    using Logger = std::function<void(const std::string& method, const std::string& path,
                                      int status, double milliseconds)>;

    // Listens on `host` (an IP address) and `port` (0: a free one). Throws plat::RuntimeError
    // when it cannot.
    HttpServer(const std::string& host, std::uint16_t port, const HttpLimits& limits,
               Handler handler, Logger logger);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The address listened on, "127.0.0.1:8080" ("[::1]:8080" for IPv6).
    std::string address() const;
    // Serves until stopped (by stop(), SIGINT or SIGTERM) and every open exchange has ended.
    void run();
    // Stops as a signal does; any thread.
    void stop();

  private:
    class Impl;
    friend class Session;
    std::shared_ptr<Impl> impl_;
};

}  // namespace serve
