#include "http/RequestReading.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

namespace serve {

namespace http = boost::beast::http;

void limitParser(RequestParser& parser, const HttpLimits& limits) {
    parser.header_limit(static_cast<std::uint32_t>(limits.requestLine + limits.headers));
    parser.body_limit(limits.body);
    parser.eager(true);
}

namespace {

// The request line as read: method, target and " HTTP/1.1".
size_t requestLineLength(const http::request<http::string_body>& m) {
    return m.method_string().size() + 1 + m.target().size() + 9;
}

ReadVerdict lineTooLong(const HttpLimits& limits) {
    return {414,
            QStringLiteral("the request line is longer than %1 bytes").arg(limits.requestLine)};
}

ReadVerdict headersTooLong(const HttpLimits& limits) {
    return {431,
            QStringLiteral("the request's headers are longer than %1 bytes").arg(limits.headers)};
}

}  // namespace

ReadVerdict readFailed(const boost::beast::error_code& error, const RequestParser& parser,
                       const HttpLimits& limits) {
    if (error == http::error::header_limit) {
        // Over the limit before the request line was read whole, or with a long line read: the
        // line is at fault; else the headers.
        const auto& m = parser.get();
        if (m.target().empty() || requestLineLength(m) > limits.requestLine)
            return lineTooLong(limits);
        return headersTooLong(limits);
    }
    if (error == http::error::body_limit)
        return {413, QStringLiteral("the request's body is longer than %1 bytes").arg(limits.body)};
    // The parser's own verdicts on the text: a malformed request. Anything else (the client
    // closed, a time-out, a socket error) leaves nobody to answer.
    if (error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message &&
        error != http::error::need_more)
        return {400,
                QStringLiteral("malformed request: ") + QString::fromStdString(error.message())};
    return {-1, {}};
}

ReadVerdict toRequest(http::request<http::string_body>&& message, const HttpLimits& limits,
                      Request& out) {
    if (requestLineLength(message) > limits.requestLine) return lineTooLong(limits);
    size_t headers = 0;
    for (const auto& field : message)
        headers += field.name_string().size() + field.value().size() + 4;
    if (headers > limits.headers) return headersTooLong(limits);
    const boost::beast::string_view target = message.target();
    if (target.empty() || target.front() != '/')
        return {400, QStringLiteral("the request target must be a path beginning with \"/\"")};
    out.method = std::string(message.method_string());
    out.target = std::string(target);
    const size_t question = out.target.find('?');
    out.path = out.target.substr(0, question);
    QString error;
    std::optional<QueryString> query = QueryString::parse(
        question == std::string::npos ? std::string_view()
                                      : std::string_view(out.target).substr(question + 1),
        error);
    if (!query) return {400, error};
    out.query = std::move(*query);
    out.headers.clear();
    for (const auto& field : message)
        out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    out.body = std::move(message.body());
    return {};
}

ReadVerdict parseRequest(std::string_view bytes, const HttpLimits& limits, Request& out) {
    RequestParser parser;
    limitParser(parser, limits);
    boost::beast::error_code error;
    size_t used = 0;
    // Fed as a socket would deliver it: what the parser has not taken is given again with
    // whatever follows (here: nothing more).
    while (!parser.is_done()) {
        const size_t taken =
            parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
        used += taken;
        if (error == http::error::need_more) {
            if (taken > 0 && used < bytes.size()) {
                error = {};
                continue;
            }
            error = {};
            parser.put_eof(error);
            if (error) return readFailed(error, parser, limits);
            break;
        }
        if (error) return readFailed(error, parser, limits);
        if (taken == 0) break;
    }
    if (!parser.is_done()) return {-1, {}};
    return toRequest(parser.release(), limits, out);
}

}  // namespace serve
