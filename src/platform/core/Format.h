#pragma once

// Number and date text in the invariant culture: "." for decimals, "," for
// groups, whatever the process locale says. Built on std::to_chars and
// std::from_chars only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Groups of three with ",", no decimals. Halves round away from zero on the
// exact binary value; a result of zero never carries a sign.
// NaN and infinities print "NaN", "Infinity", "-Infinity".
std::string FormatN0(double value);
// As FormatN0 with two decimals.
std::string FormatN2(double value);
// Fixed decimals, no groups, rounded as FormatN0 (decimals clamped to 0..15).
std::string FormatFixed(double value, int decimals);
// Shortest plain decimal text that reads back as the same float ("2.5", "3").
std::string FormatShortest(float value);
// "True" / "False".
std::string FormatBool(bool value);
// Log style: like "%.3f" (halves to even on the exact binary value), but
// "NaN", "Infinity" and "-Infinity".
std::string FormatLogFloat(double value, int decimals = 3);
// Plain integer, no groups, no padding.
std::string FormatInt(std::int64_t value);

// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double value);

// Optional "-", then one or more ASCII digits, nothing else; in range.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
// The whole text as a float in std::from_chars' general syntax ("1.5",
// "-2", "3e4"); no leading "+", no spaces, no group separators; values out
// of float range fail.
std::optional<float> ParseFloat(std::string_view text);

// Truncates toward zero and saturates at the int32 limits; NaN fails.
std::optional<std::int32_t> SaturatingFloatToInt32(float value);

// A calendar date and wall-clock time as the clock service gives it.
struct CivilTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

// "HH:mm", zero padded, 24-hour.
std::string FormatHHmm(const CivilTime& t);
// "MM/dd/yyyy", zero padded.
std::string FormatShortDate(const CivilTime& t);

}  // namespace plat
