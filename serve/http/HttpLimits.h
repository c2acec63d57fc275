#pragma once
// What the server accepts of a client, and how long it waits for it.
#include <chrono>
#include <cstddef>

namespace serve {

struct HttpLimits {
    std::size_t requestLine = 8 * 1024;  // method, target and version: longer is 414
    std::size_t headers = 16 * 1024;     // every header line together: more is 431
    std::size_t body = 64 * 1024;        // more is 413
    int maxConnections = 1000;           // further connections are answered 503 and closed
    // How long a kept-alive connection may wait for its next request, and a request may take
    // to arrive in full.
    std::chrono::seconds idle{30};
    // How long a request's work may take from its arrival (see StopSignal).
    std::chrono::milliseconds requestTimeout{10000};
};

}  // namespace serve
