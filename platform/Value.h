#pragma once
// A loosely typed value as database fields and late-bound calls carry it: NULL, Boolean,
// integer, floating point or text, with the conversions the system relies on.
#include <QString>
#include <cstdint>
#include <memory>
#include <variant>

#include "PlatformExport.h"

namespace plat {

class Dispatchable;

class PLATFORM_EXPORT Value {
  public:
    enum class Type { Null, Bool, Int, Double, Text, Object };

    Value() = default;  // NULL
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    // An automation object as a late-bound call returns it; a null pointer is "Nothing".
    Value(std::shared_ptr<Dispatchable> object) : v_(std::move(object)) {}

    static Value null() { return {}; }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Text form: "True"/"False" for Booleans, shortest decimal form for numbers.
    // NULL raises "Invalid use of Null".
    QString toText() const;
    // Like toText, but NULL gives the empty text (the usual `value & ""` idiom).
    QString textOrEmpty() const;
    // textOrEmpty().isEmpty(), without making the text.
    bool textOrEmptyIsEmpty() const;
    // Whole numbers round halves to even; out of range raises "Overflow", NULL "Invalid use of
    // Null", text that is not a number "Type mismatch". True converts to -1.
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    double toDouble() const;
    // "True"/"False" in any letter case, or a number (0 is false, anything else true).
    bool toBool() const;
    // The object held, or null for NULL and "Nothing"; any other value raises "Type mismatch".
    std::shared_ptr<Dispatchable> toObject() const;

    bool operator==(const Value& other) const = default;

  private:
    std::variant<std::monostate, bool, std::int64_t, double, QString, std::shared_ptr<Dispatchable>>
        v_;
};

}  // namespace plat
