#include "Value.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "RuntimeError.h"

namespace plat {
namespace {

// Parses a text the way a numeric conversion of a text does: surrounding blanks allowed,
// "True"/"False" not (they are not numbers), an empty text is a mismatch.
double parseNumber(const QString& text) {
    // A plain whole number of a few digits, the usual case, is read directly.
    const qsizetype n = text.size();
    // Fifteen digits fit both the integer and a double exactly, so this path loses nothing. Texts
    // such as " 12" or "1.5" fall through to the general parser.
    if (n > 0 && n <= 15) {
        qsizetype i = text.front() == QLatin1Char('-') ? 1 : 0;
        std::int64_t whole = 0;
        const qsizetype start = i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            whole = whole * 10 + (text[i++].unicode() - u'0');
        // start is 1 only after a minus sign, so it also serves as the sign: "-12" reads 12 and
        // returns -12. A lone "-" has no digits and is rejected below.
        if (i == n && i > start) return start ? -static_cast<double>(whole) : whole;
    }
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw RuntimeError::typeMismatch();
    return d;
}

template <class Int>
Int roundToInt(double d) {
    // NaN compares false with everything, so it would slip past the range test below into an
    // undefined cast.
    if (std::isnan(d)) throw RuntimeError::overflow();
    const double r = std::nearbyint(d);  // default rounding mode: halves to even
    // The range is tested after rounding: for 16 bits, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and overflows.
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        throw RuntimeError::overflow();
    return static_cast<Int>(r);
}

}  // namespace

QString Value::toText() const {
    switch (type()) {
        case Type::Null:
            throw RuntimeError::invalidUseOfNull();
        case Type::Bool:
            return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Int:
            return QString::number(std::get<std::int64_t>(v_));
        case Type::Double:
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads "0.3".
            return QString::number(std::get<double>(v_), 'g', 15);
        case Type::Text:
            return std::get<QString>(v_);
        case Type::Object:
            throw RuntimeError::typeMismatch();
    }
    return {};
}

QString Value::textOrEmpty() const {
    return isNull() ? QString() : toText();
}

// Gives the result of textOrEmpty().isEmpty() without building a text. The two must stay in step,
// including the error for an object.
bool Value::textOrEmptyIsEmpty() const {
    switch (type()) {
        case Type::Null:
            return true;
        case Type::Text:
            return std::get<QString>(v_).isEmpty();
        case Type::Object:
            throw RuntimeError::typeMismatch();
        default:
            return false;  // a Boolean's or a number's text is never empty
    }
}

double Value::toDouble() const {
    switch (type()) {
        case Type::Null:
            throw RuntimeError::invalidUseOfNull();
        case Type::Bool:
            // True counts as -1, so toInt16() and toInt32() return -1 for it as well.
            return std::get<bool>(v_) ? -1.0 : 0.0;
        case Type::Int:
            return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Double:
            return std::get<double>(v_);
        case Type::Text:
            return parseNumber(std::get<QString>(v_));
        case Type::Object:
            throw RuntimeError::typeMismatch();
    }
    return 0;
}

std::int16_t Value::toInt16() const {
    // An integer needs no rounding and is checked against the limits directly.
    if (type() == Type::Int) {
        const auto i = std::get<std::int64_t>(v_);
        if (i < std::numeric_limits<std::int16_t>::min() ||
            i > std::numeric_limits<std::int16_t>::max())
            throw RuntimeError::overflow();
        return static_cast<std::int16_t>(i);
    }
    return roundToInt<std::int16_t>(toDouble());
}

std::int32_t Value::toInt32() const {
    if (type() == Type::Int) {
        const auto i = std::get<std::int64_t>(v_);
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max())
            throw RuntimeError::overflow();
        return static_cast<std::int32_t>(i);
    }
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, also when they come from text.
    return roundToInt<std::int32_t>(toDouble());
}

bool Value::toBool() const {
    switch (type()) {
        case Type::Null:
            throw RuntimeError::invalidUseOfNull();
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Int:
            return std::get<std::int64_t>(v_) != 0;
        case Type::Double:
            return std::get<double>(v_) != 0.0;
        case Type::Text: {
            const QString t = std::get<QString>(v_).trimmed();
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
            return parseNumber(t) != 0.0;
        }
        case Type::Object:
            throw RuntimeError::typeMismatch();
    }
    return false;
}

std::shared_ptr<Dispatchable> Value::toObject() const {
    // Null becomes a null pointer instead of an error, so callers must test the result before
    // using it.
    if (isNull()) return nullptr;
    if (type() != Type::Object) throw RuntimeError::typeMismatch();
    return std::get<std::shared_ptr<Dispatchable>>(v_);
}

}  // namespace plat
