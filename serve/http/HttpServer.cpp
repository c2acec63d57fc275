#include "http/HttpServer.h"

#include <sys/socket.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "ServeError.h"
#include "http/RequestReading.h"

namespace serve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How long a connection closed after an error answer may go on sending before it is cut:
// reading what it sends lets it see the answer instead of a reset.
constexpr std::chrono::seconds kDrainTime{2};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

class Session;

class HttpServer::Impl : public std::enable_shared_from_this<HttpServer::Impl> {
  public:
    Impl(const std::string& host, std::uint16_t port, const HttpLimits& limits, Handler handler,
         Logger logger)
        : limits_(limits),
          handler_(std::move(handler)),
          logger_(std::move(logger)),
          acceptor_(io_),
          signals_(io_, SIGINT, SIGTERM) {
        beast::error_code ec;
        const net::ip::address ip = net::ip::make_address(host, ec);
        if (ec) throw serveError("not an IP address: " + host);
        const tcp::endpoint endpoint(ip, port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec)
            throw serveError("cannot listen on " + host + ":" + std::to_string(port) +
                                     ": " + ec.message());
    }

    std::string address() const {
        const tcp::endpoint e = acceptor_.local_endpoint();
        const std::string host = e.address().to_string();
        return (e.address().is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(e.port());
    }

    void run() {
        signals_.async_wait([self = shared_from_this()](const beast::error_code& ec, int) {
            if (!ec) self->stopNow();
        });
        accept();
        io_.run();
    }

    void stop() {
        net::post(io_, [self = shared_from_this()] { self->stopNow(); });
    }

    bool stopping() const { return stopping_; }
    const HttpLimits& limits() const { return limits_; }
    const Handler& handler() const { return handler_; }
    void log(const std::string& method, const std::string& path, int status, double ms) const {
        if (logger_) logger_(method, path, status, ms);
    }

    void enter(Session* s) {
        const std::lock_guard lock(sessionsLock_);
        sessions_.insert(s);
    }
    void leave(Session* s) {
        const std::lock_guard lock(sessionsLock_);
        sessions_.erase(s);
    }

  private:
    void accept();
    void stopNow();

    HttpLimits limits_;
    Handler handler_;
    Logger logger_;
    net::io_context io_{1};
    tcp::acceptor acceptor_;
    net::signal_set signals_;
    net::steady_timer retry_{io_};
    std::atomic<bool> stopping_{false};
    std::mutex sessionsLock_;
    std::unordered_set<Session*> sessions_;

    friend class Session;
};

// One client connection: requests read one after the other, each answered before the next is
// read.
class Session : public std::enable_shared_from_this<Session> {
  public:
    enum class State { Reading, Working, Writing, Closing };

    Session(tcp::socket&& socket, std::shared_ptr<HttpServer::Impl> server)
        : server_(std::move(server)), stream_(std::move(socket)) {
        server_->enter(this);
    }
    ~Session() { server_->leave(this); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // Answers 503 at once and closes: too many connections.
    void refuse() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->method_ = "-";
            self->path_ = "-";
            self->started_ = Clock::now();
            self->write(Response::error(503, QStringLiteral("too many connections")), false);
        });
    }

    // The server stops: a connection waiting for a request is closed; one whose request is
    // being worked on or answered closes after the answer.
    void serverStopping() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (self->state_ == State::Reading) self->close();
        });
    }

  private:
    tcp::socket& socket() { return beast::get_lowest_layer(stream_).socket(); }

    void read() {
        if (server_->stopping()) return close();
        state_ = State::Reading;
        parser_.emplace();
        limitParser(*parser_, server_->limits());
        stream_.expires_after(server_->limits().idle);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                             self->onRead(ec);
                         });
    }

    void onRead(const beast::error_code& ec) {
        if (state_ != State::Reading) return;
        started_ = Clock::now();
        if (ec) {
            const ReadVerdict verdict = readFailed(ec, *parser_, server_->limits());
            if (verdict.status < 0) return close();
            method_ = "-";
            path_ = "-";
            return write(Response::error(verdict.status, verdict.message), false);
        }
        auto request = std::make_shared<Request>();
        http::request<http::string_body> message = parser_->release();
        parser_.reset();
        const bool keepAlive = message.keep_alive();
        method_ = std::string(message.method_string());
        {
            const beast::string_view target = message.target();
            path_ = std::string(target.substr(0, target.find('?')));
        }
        const ReadVerdict verdict = toRequest(std::move(message), server_->limits(), *request);
        if (verdict.status != 0)
            return write(Response::error(verdict.status, verdict.message), false);

        request->received = started_;
        stop_ = std::make_shared<StopSignal>(started_ + server_->limits().requestTimeout);
        request->stop = stop_;
        state_ = State::Working;
        stream_.expires_never();
        watchForLeaving();
        server_->handler()(std::move(request), [self = shared_from_this(), keepAlive](Response r) {
            net::post(self->stream_.get_executor(), [self, keepAlive, r = std::move(r)]() mutable {
                self->answered(std::move(r), keepAlive);
            });
        });
    }

    // While the request is worked on: a client that closes its side sets the stop signal.
    // Bytes that arrive meanwhile (a pipelined request) are left for the next read.
    void watchForLeaving() {
        socket().async_wait(
            tcp::socket::wait_read, [self = shared_from_this()](const beast::error_code& ec) {
                if (self->state_ != State::Working || !self->stop_) return;
                if (ec) {
                    if (ec != net::error::operation_aborted) self->stop_->clientGone();
                    return;
                }
                char c = 0;
                const ssize_t n =
                    ::recv(self->socket().native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    self->stop_->clientGone();
            });
    }

    void answered(Response response, bool keepAlive) {
        beast::error_code ignored;
        socket().cancel(ignored);  // the watch
        const bool gone = stop_ && stop_->reason() == StopSignal::Reason::ClientGone;
        stop_.reset();
        if (gone) {
            server_->log(method_, path_, 499, millisecondsSince(started_));
            return close();
        }
        write(std::move(response), keepAlive);
    }

    void write(Response r, bool keepAlive) {
        state_ = State::Writing;
        const bool keep = keepAlive && !r.close && !server_->stopping();
        response_ = {};
        response_.version(11);
        response_.result(static_cast<unsigned>(r.status));
        const std::string_view reason = reasonPhrase(r.status);
        response_.reason(beast::string_view(reason.data(), reason.size()));
        response_.set(http::field::server, "kiv-serve");
        response_.set(http::field::content_type, r.contentType);
        bool cacheControl = false;
        for (const auto& [name, value] : r.headers) {
            response_.insert(name, value);
            if (beast::iequals(name, "Cache-Control")) cacheControl = true;
        }
        if (!cacheControl) response_.set(http::field::cache_control, "no-store");
        response_.set("X-Content-Type-Options", "nosniff");
        response_.body() = std::move(r.body);
        response_.keep_alive(keep);
        response_.prepare_payload();
        const int status = r.status;
        stream_.expires_after(server_->limits().idle);
        http::async_write(
            stream_, response_,
            [self = shared_from_this(), keep, status](const beast::error_code& ec, std::size_t) {
                self->server_->log(self->method_, self->path_, ec ? 499 : status,
                                   millisecondsSince(self->started_));
                if (ec) return self->close();
                if (!keep || self->server_->stopping()) return self->drain();
                self->read();
            });
    }

    // After the last answer: no more sending, and what the client still sends is read and
    // dropped for a moment, so that it sees the answer rather than a reset.
    void drain() {
        state_ = State::Closing;
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kDrainTime);
        stream_.async_read_some(
            net::buffer(drainBuffer_),
            [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                if (ec) return self->close();
                self->drain();
            });
    }

    void close() {
        state_ = State::Closing;
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    std::shared_ptr<HttpServer::Impl> server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    http::response<http::string_body> response_;
    std::shared_ptr<StopSignal> stop_;
    State state_ = State::Reading;
    std::string method_ = "-", path_ = "-";
    Clock::time_point started_ = Clock::now();
    char drainBuffer_[4096];
};

void HttpServer::Impl::accept() {
    acceptor_.async_accept(
        net::make_strand(io_),
        [self = shared_from_this()](const beast::error_code& ec, tcp::socket socket) {
            if (self->stopping_) return;
            if (ec) {
                // Out of descriptors or memory: try again a little later instead of spinning.
                self->retry_.expires_after(std::chrono::milliseconds(100));
                self->retry_.async_wait([self](const beast::error_code& e) {
                    if (!e && !self->stopping_) self->accept();
                });
                return;
            }
            {
                size_t open = 0;
                {
                    const std::lock_guard lock(self->sessionsLock_);
                    open = self->sessions_.size();
                }
                auto session = std::make_shared<Session>(std::move(socket), self);
                if (open >= static_cast<size_t>(self->limits_.maxConnections))
                    session->refuse();
                else
                    session->start();
            }
            self->accept();
        });
}

void HttpServer::Impl::stopNow() {
    if (stopping_) return;
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    signals_.cancel(ignored);
    retry_.cancel();
    std::vector<std::shared_ptr<Session>> open;
    {
        const std::lock_guard lock(sessionsLock_);
        for (Session* s : sessions_)
            if (auto alive = s->weak_from_this().lock()) open.push_back(std::move(alive));
    }
    for (const auto& s : open) s->serverStopping();
}

HttpServer::HttpServer(const std::string& host, std::uint16_t port, const HttpLimits& limits,
                       Handler handler, Logger logger)
    : impl_(std::make_shared<Impl>(host, port, limits, std::move(handler), std::move(logger))) {}

HttpServer::~HttpServer() = default;

std::string HttpServer::address() const {
    return impl_->address();
}

void HttpServer::run() {
    impl_->run();
}

void HttpServer::stop() {
    impl_->stop();
}

}  // namespace serve
