#pragma once
// Turning the bytes of a request into a Request, with the limits: the HTTP parser's verdicts
// mapped to the statuses the service answers (400, 413, 414, 431), and the target split into
// path and query. The server reads from sockets through these; the fuzz target feeds bytes.
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string_view>

#include "http/HttpLimits.h"
#include "http/HttpMessage.h"

namespace serve {

// 0 when the request may be answered; else the status to answer, with a message, after which
// the connection is closed.
struct ReadVerdict {
    int status = 0;
    QString message;
};

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A parser set to the limits.
void limitParser(RequestParser& parser, const HttpLimits& limits);

// The verdict on a read by `parser` that failed with `error`. A status of -1: nothing to
// answer (the client left, or sent nothing in time).
ReadVerdict readFailed(const boost::beast::error_code& error, const RequestParser& parser,
                       const HttpLimits& limits);

// The verdict on a complete message, filling `out` when it is 0.
ReadVerdict toRequest(boost::beast::http::request<boost::beast::http::string_body>&& message,
                      const HttpLimits& limits, Request& out);

// The verdict on `bytes` as one whole request (tests and fuzzing): a message that is not
// complete counts as the client leaving (-1).
ReadVerdict parseRequest(std::string_view bytes, const HttpLimits& limits, Request& out);

}  // namespace serve
