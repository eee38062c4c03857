/*
 * Prints and parses numbers without consulting the locale. FormatN0, FormatN2 and FormatFixed
 * share FormatDecimal, which prints enough digits to hold the double exactly and then rounds the
 * digit string itself, because to_chars would round halves to even. FormatLogFloat keeps the
 * library's rounding. The integer parsers share one template that accepts a text only when the
 * whole of it was consumed, and the date formatters are built on Pad.
 */
#include "platform/core/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat {

namespace {

std::string NonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0.0 ? "-Infinity" : "Infinity";
}

// Inserts "," between groups of three digits.
std::string GroupThousands(const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // n - i is the number of digits still to write: 1234567 gets commas at i = 1 and i = 4,
        // giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
    // The carry runs leftwards while digits are 9: 1299 becomes 1300, and 999 turns to 000 and
    // gains a leading 1.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Fixed-point text of `value` with `decimals` digits, halves away from zero
// judged on the exact binary value.
std::string FormatDecimal(double value, int decimals, bool groups) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    decimals = std::clamp(decimals, 0, 15);
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    std::string intDigits = "0";
    std::string fracDigits(static_cast<std::size_t>(decimals), '0');
    // Below 1e-16 every kept digit and the rounding digit are zero.
    if (magnitude >= 1e-16) {
        int exponent = 0;
        std::frexp(magnitude, &exponent);
        // 53 - exponent fractional digits are enough to write the value exactly,
        // so to_chars does no rounding of its own here.
        const int exact = std::max(0, 53 - exponent);
        // Rounding needs at least one digit beyond the kept ones, even for large values where
        // exact is 0.
        const int precision = std::max(exact, decimals + 1);
        char buf[512];
        const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, precision);
        const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
        const std::size_t dot = text.find('.');
        const std::string_view intPart = text.substr(0, dot);
        const std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);

        // Integer and kept fraction digits are joined so a carry can cross the point: 9.96875 with
        // one decimal gives 99, the next digit 6 makes it 100, and that splits into 10 and 0.
        std::string all(intPart);
        all.append(fracPart.substr(0, static_cast<std::size_t>(decimals)));
        const char next = fracPart.size() > static_cast<std::size_t>(decimals) ? fracPart[decimals] : '0';
        // One digit decides because the text is exact: 2.5 with no decimals gives 3, while 1.005
        // with two is stored slightly below its written value and gives 1.00.
        if (next >= '5') IncrementDigits(all);
        intDigits = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
        fracDigits = all.substr(all.size() - static_cast<std::size_t>(decimals));
    }

    const bool isZero = std::all_of(intDigits.begin(), intDigits.end(), [](char c) { return c == '0'; }) &&
                        std::all_of(fracDigits.begin(), fracDigits.end(), [](char c) { return c == '0'; });
    std::string out;
    if (negative && !isZero) out.push_back('-');
    out += groups ? GroupThousands(intDigits) : intDigits;
    if (decimals > 0) {
        out.push_back('.');
        out += fracDigits;
    }
    return out;
}

std::string Pad(int value, int width) {
    char buf[16];
    // Widening first lets the lowest int be negated. The sign is not counted in the width, so -5
    // at width 2 becomes -05.
    const auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -static_cast<long long>(value) : value);
    std::string digits(buf, res.ptr);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

template <typename Int>
std::optional<Int> ParseInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Int value{};
    const char* first = text.data();
    const char* last = first + text.size();
    const auto res = std::from_chars(first, last, value, 10);
    // from_chars stops at the first character it cannot use, so 12x converts as 12 and is refused
    // only by the pointer check; a value outside Int sets ec.
    if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;
    return value;
}

}  // namespace

std::string FormatN0(double value) { return FormatDecimal(value, 0, true); }

std::string FormatN2(double value) { return FormatDecimal(value, 2, true); }

std::string FormatFixed(double value, int decimals) { return FormatDecimal(value, decimals, false); }

std::string FormatShortest(float value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    // Also catches negative zero, which to_chars would print as -0.
    if (value == 0.0f) return "0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string FormatBool(bool value) { return value ? "True" : "False"; }

std::string FormatLogFloat(double value, int decimals) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    decimals = std::clamp(decimals, 0, 30);
    // The largest double has 309 integer digits; with a sign, a point and 30 decimals that makes
    // 341 characters.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string FormatInt(std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseInteger<std::int32_t>(text); }

std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseInteger<std::int64_t>(text); }

std::optional<float> ParseFloat(std::string_view text) {
    if (text.empty()) return std::nullopt;
    float value = 0.0f;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;
    return value;
}

std::optional<std::int32_t> SaturatingFloatToInt32(float value) {
    if (std::isnan(value)) return std::nullopt;
    // The bound is 2^31 because a float cannot hold 2147483647 exactly. These two tests also keep
    // the cast below in range, outside which it is undefined.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::string FormatHHmm(const CivilTime& t) { return Pad(t.hour, 2) + ":" + Pad(t.minute, 2); }

std::string FormatShortDate(const CivilTime& t) {
    return Pad(t.month, 2) + "/" + Pad(t.day, 2) + "/" + Pad(t.year, 4);
}

}  // namespace plat
