#pragma once
// The service's own failures (its key, its address, its files) as the one error type that the
// lower layers throw; the program prints the description and ends with status 1.
#include <QString>
#include <string>

#include "platform/RuntimeError.h"

namespace serve {

inline plat::RuntimeError serveError(const std::string& description) {
    constexpr long kFailure = -2147467259;  // 0x80004005, unspecified failure
    return plat::RuntimeError(kFailure, QString::fromStdString(description),
                              QStringLiteral("kiv-serve"));
}

}  // namespace serve
