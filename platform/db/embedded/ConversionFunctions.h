#pragma once
// CAST, CONVERT, TRY_CAST, TRY_CONVERT and ISNUMERIC on the embedded engine. The rewriter turns
// `cast(x as type)` into kiv_cast(x, 'type') and `convert(type, x[, style])` into
// kiv_convert('type', x[, style]); the TRY_ forms give NULL where the conversion fails.
struct sqlite3;

namespace plat::db::embedded {

constexpr const char* kCastFunction = "kiv_cast";
constexpr const char* kTryCastFunction = "kiv_try_cast";
constexpr const char* kConvertFunction = "kiv_convert";
constexpr const char* kTryConvertFunction = "kiv_try_convert";

void registerConversionFunctions(sqlite3* db);

}  // namespace plat::db::embedded
