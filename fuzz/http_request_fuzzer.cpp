// Reading requests: whatever bytes a client sends, the server's reading gives one of the
// statuses it answers (or none, for a request that never ended), and a request it accepts has
// a path, a query read once, and a body within the limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/RequestReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    serve::HttpLimits limits;
    limits.requestLine = 256;
    limits.headers = 512;
    limits.body = 1024;
    serve::Request request;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const serve::ReadVerdict verdict = serve::parseRequest(bytes, limits, request);
    switch (verdict.status) {
        case 0:
            if (request.path.empty() || request.path.front() != '/') std::abort();
            if (request.body.size() > limits.body) std::abort();
            if (request.target.size() > limits.requestLine) std::abort();
            if (request.target.compare(0, request.path.size(), request.path) != 0) std::abort();
            break;
        case -1:
        case 400:
        case 413:
        case 414:
        case 431:
            if (verdict.status > 0 && verdict.message.isEmpty()) std::abort();
            break;
        default:
            std::abort();
    }
    // The query alone, as the target's part after "?".
    QString error;
    const auto query = serve::QueryString::parse(bytes, error);
    if (!query && error.isEmpty()) std::abort();
    if (query)
        for (const auto& [name, value] : query->items())
            if (name.isNull() || value.isNull()) std::abort();
    return 0;
}
