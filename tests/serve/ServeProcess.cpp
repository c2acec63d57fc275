/*
 * Runs kiv-serve as a child process and speaks HTTP/1.1 to it over a plain socket. The
 * ServeProcess constructor forks the server with its standard error on a pipe, and a reader thread
 * splits that pipe into lines_, which lock_ guards. The constructor then waits for the line that
 * names the port, so port() is valid once it returns. An HttpClient connects to that port, and its
 * read() keeps bytes beyond one answer in pending_ for the next.
 */
#include "ServeProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace test {

CommandResult runServe(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral(KIV_SERVE_PATH), arguments);
    CommandResult r;
    // A run that can't start or outlasts 30 seconds gives the default result: status -1 and empty
    // texts. QProcess's destructor then kills whatever still runs.
    if (!p.waitForFinished(30000)) return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

ServeProcess::ServeProcess(const QStringList& arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{KIV_SERVE_PATH};
    for (const QString& a : arguments) args.push_back(a.toStdString());
    args.push_back("--listen");
    // Port 0 lets the system pick a free port, so servers running side by side don't collide. The
    // number chosen is read back from the log below.
    args.push_back("127.0.0.1:0");
    // The pointers are taken once args is complete, because a later push_back could move the
    // strings they point into.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    // The child makes nothing but system calls before execv, since argv was built ahead of the
    // fork. Status 127 tells that execv failed.
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // With the parent's write end closed, read() reaches the end of the pipe once the child's copy
    // is gone too. Left open, it would keep the reader thread waiting forever.
    const int readFd = pipeFds[0];
    reader_ = std::thread([this, readFd] {
        std::string partial;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(readFd, buffer, sizeof buffer)) > 0) {
            partial.append(buffer, static_cast<size_t>(n));
            size_t end = 0;
            // A read can stop in the middle of a line. "ab\ncd" yields "ab" and leaves "cd" in
            // partial until its newline comes.
            while ((end = partial.find('\n')) != std::string::npos) {
                const std::lock_guard lock(lock_);
                lines_.push_back(partial.substr(0, end));
                partial.erase(0, end + 1);
            }
        }
        ::close(readFd);
    });
    if (!waitForLog("listening on ", std::chrono::seconds(20)))
        throw std::runtime_error("kiv-serve did not start");
    // The reader thread may still be appending, which can move the strings, so the lock is held
    // for as long as `first` is used.
    const std::lock_guard lock(lock_);
    const std::string& first = lines_.front();
    if (first.rfind("listening on 127.0.0.1:", 0) != 0)
        throw std::runtime_error("the first line is not \"listening on\": " + first);
    port_ = std::stoi(first.substr(first.rfind(':') + 1));
}

ServeProcess::~ServeProcess() {
    if (!ended_) {
        signal(SIGTERM);
        if (wait(std::chrono::seconds(10)) == -1) {
            signal(SIGKILL);
            wait(std::chrono::seconds(10));
        }
    }
    // The join comes last because the reader ends when the server's death closes the pipe.
    if (reader_.joinable()) reader_.join();
}

void ServeProcess::signal(int number) const {
    // Once wait() has reaped the child, its number may belong to another process, and kill() with
    // -1 would reach far more than the server.
    if (pid_ > 0 && !ended_) ::kill(pid_, number);
}

// A child can be reaped once, so the result is kept in ended_ and status_ and later calls return
// it at once. A death by signal gives 128 plus its number: SIGKILL, 9, gives 137.
int ServeProcess::wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ended_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::vector<std::string> ServeProcess::log() const {
    const std::lock_guard lock(lock_);
    return lines_;
}

// Every pass searches from the first line, so text logged before the call counts too. The lock is
// released before the sleep to let the reader append.
bool ServeProcess::waitForLog(const std::string& text, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            const std::lock_guard lock(lock_);
            for (const std::string& line : lines_)
                if (line.find(text) != std::string::npos) return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HttpClient::HttpClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
}

HttpClient::~HttpClient() {
    close();
}

void HttpClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void HttpClient::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the server closed: read() tells
        sent += static_cast<size_t>(n);
    }
}

HttpReply HttpClient::read(std::chrono::milliseconds limit) {
    HttpReply reply;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Gives false on timeout, on close and on error alike, so reply.closed is set for an answer
    // that is merely late as well. Head and body share the one deadline.
    auto more = [&]() -> bool {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[8192];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(n));
        return true;
    };
    size_t headerEnd = 0;
    while ((headerEnd = pending_.find("\r\n\r\n")) == std::string::npos)
        if (!more()) {
            reply.closed = true;
            return reply;
        }
    const std::string head = pending_.substr(0, headerEnd);
    pending_.erase(0, headerEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    // In "HTTP/1.1 200 OK" the three digits start at offset 9.
    reply.status = std::stoi(statusLine.substr(9, 3));
    // lineEnd is the break before the header being read. At the last header next is npos, and
    // substr cuts the oversized count to the end of head.
    while (lineEnd != std::string::npos) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        lineEnd = next;
    }
    const size_t length =
        reply.headers.count("content-length") ? std::stoul(reply.headers["content-length"]) : 0;
    while (pending_.size() < length)
        if (!more()) {
            reply.closed = true;
            return reply;
        }
    reply.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return reply;
}

HttpReply HttpClient::request(const std::string& method, const std::string& target,
                              const std::vector<std::string>& headers, const std::string& body) {
    std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n";
    for (const std::string& h : headers) bytes += h + "\r\n";
    // A POST without a body still declares a length of 0.
    if (!body.empty() || method == "POST")
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    send(bytes);
    return read();
}

HttpReply HttpClient::get(const std::string& target, const std::string& token) {
    return request("GET", target,
                   token.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Authorization: Bearer " + token});
}

std::string encode(const QString& value) {
    return QUrl::toPercentEncoding(value).toStdString();
}

}  // namespace test
