/*
 * Pins the exact text that numbers, booleans and dates turn into, and which strings the parsers
 * accept. The formatters differ in how they treat exact halves, so the cases mix values that are
 * true halves in binary with ones that only look like halves in decimal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Format.h"

using namespace plat;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(FormatTest, GroupedNumbers) {
    struct Case {
        double value;
        const char* n0;
        const char* n2;
    };
    // Rounding comes before grouping and before the sign is chosen: 999.5 becomes 1000 and so
    // gains a comma, while -0.004 becomes zero and loses its minus. The same value can keep its
    // sign in one column and not in the other, as -0.4 does.
    const Case cases[] = {
        {0.0, "0", "0.00"},
        {-0.0, "0", "0.00"},
        {-0.4, "0", "-0.40"},
        {-0.004, "0", "0.00"},  // rounds to zero: no sign
        {0.5, "1", "0.50"},
        {-0.5, "-1", "-0.50"},   // halves away from zero
        {2.5, "3", "2.50"},
        {999.5, "1,000", "999.50"},
        {1234.5, "1,235", "1,234.50"},
        {999999.5, "1,000,000", "999,999.50"},
        {-1234567.5, "-1,234,568", "-1,234,567.50"},
        {1000, "1,000", "1,000.00"},
        {123, "123", "123.00"},
        {0.125, "0", "0.13"},     // exact half at the second decimal
        {1.005, "1", "1.00"},     // 1.005 is really 1.00499999...
        {2.675, "3", "2.67"},     // 2.67499999...
        {0.995, "1", "0.99"},     // 0.99499999...
        {9.995, "10", "9.99"},    // 9.99499999...
        {9.9951, "10", "10.00"},  // carry through every digit
        {1e15, "1,000,000,000,000,000", "1,000,000,000,000,000.00"},
        {kNaN, "NaN", "NaN"},
        {kInf, "Infinity", "Infinity"},
        {-kInf, "-Infinity", "-Infinity"},
    };
    for (const Case& c : cases) {
        // Adds the input value to any failure message, since the loop reports the same source line
        // for every case.
        SCOPED_TRACE(::testing::Message() << "value " << c.value);
        EXPECT_EQ(FormatN0(c.value), c.n0);
        EXPECT_EQ(FormatN2(c.value), c.n2);
    }
}

TEST(FormatTest, FixedShortestAndLogForms) {
    // 1.25 is exact in binary, so this is a true half and goes away from zero. FormatFixed never
    // groups, as the next case shows.
    EXPECT_EQ(FormatFixed(1.25, 1), "1.3");
    EXPECT_EQ(FormatFixed(12345.678, 2), "12345.68");
    EXPECT_EQ(FormatFixed(2.0, 0), "2");
    EXPECT_EQ(FormatFixed(-0.04, 1), "0.0");

    EXPECT_EQ(FormatShortest(2.5f), "2.5");
    EXPECT_EQ(FormatShortest(3.0f), "3");
    // The float nearest 0.1 is really 0.100000001..., but the shortest digits that read back as
    // the same float are enough.
    EXPECT_EQ(FormatShortest(0.1f), "0.1");
    EXPECT_EQ(FormatShortest(-1.75f), "-1.75");
    // Large values are written out in full, not with an exponent.
    EXPECT_EQ(FormatShortest(1e6f), "1000000");
    EXPECT_EQ(FormatShortest(-0.0f), "0");

    // Three decimals are the default when no count is passed.
    EXPECT_EQ(FormatLogFloat(1.0), "1.000");
    EXPECT_EQ(FormatLogFloat(-2.34567), "-2.346");
    EXPECT_EQ(FormatLogFloat(0.0625, 3), "0.062");  // printf-style: exact half to even
    EXPECT_EQ(FormatLogFloat(1234567.0, 1), "1234567.0");
    EXPECT_EQ(FormatLogFloat(kNaN), "NaN");
    EXPECT_EQ(FormatLogFloat(kInf), "Infinity");
    EXPECT_EQ(FormatLogFloat(-kInf), "-Infinity");
    EXPECT_EQ(FormatBool(true), "True");
    EXPECT_EQ(FormatBool(false), "False");
    EXPECT_EQ(FormatInt(-42), "-42");

    // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, and 2.5 back to 2. 2.6 is no half and
    // rounds as usual.
    EXPECT_EQ(RoundHalfEven(0.5), 0.0);
    EXPECT_EQ(RoundHalfEven(1.5), 2.0);
    EXPECT_EQ(RoundHalfEven(2.5), 2.0);
    EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
    EXPECT_EQ(RoundHalfEven(2.6), 3.0);
}

TEST(FormatTest, ParseIntegersStrictly) {
    // Signs other than one leading minus, spaces, separators and trailing characters are all
    // refused. 2147483648 and -2147483649 lie one step outside the 32-bit range and yield no
    // value, not a clamped one.
    for (const char* bad : {"+1", " 1", "1 ", "1a", "", "-", "--1", "1.0", "2147483648", "-2147483649", "0x10",
                            "1,000", "\xd9\xa1"}) {
        EXPECT_FALSE(ParseInt32(bad).has_value()) << '"' << bad << '"';
    }
    struct Good {
        const char* text;
        std::int32_t value;
    };
    // Leading zeros are read as decimal, and both ends of the range still parse.
    for (const Good& g : {Good{"0", 0}, Good{"-0", 0}, Good{"007", 7}, Good{"2147483647", 2147483647},
                          Good{"-2147483648", std::numeric_limits<std::int32_t>::min()}}) {
        EXPECT_EQ(ParseInt32(g.text), g.value) << g.text;
    }
    EXPECT_EQ(ParseInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(ParseInt64("9223372036854775808").has_value());
    // A view into a longer buffer stops at its own end.
    EXPECT_EQ(ParseInt32(std::string_view("123456", 3)), 123);
}

TEST(FormatTest, ParseFloatAndSaturate) {
    EXPECT_EQ(ParseFloat("1.5"), 1.5f);
    EXPECT_EQ(ParseFloat("-2"), -2.0f);
    EXPECT_EQ(ParseFloat("3e2"), 300.0f);
    // 1e60 is well formed but beyond the largest float, about 3.4e38, and is refused rather than
    // turned into infinity.
    for (const char* bad : {"", "1,5", " 1", "1 ", "+1", "1.5x", "1e60", "."}) {
        EXPECT_FALSE(ParseFloat(bad).has_value()) << '"' << bad << '"';
    }

    const float fnan = std::numeric_limits<float>::quiet_NaN();
    // NaN has no nearest integer, so it gives no value, while infinities and large values clamp to
    // the ends.
    EXPECT_FALSE(SaturatingFloatToInt32(fnan).has_value());
    EXPECT_EQ(SaturatingFloatToInt32(1e10f), std::numeric_limits<std::int32_t>::max());
    // This is 2^31, one above the largest int32. A float cannot hold 2147483647 exactly, so the
    // upper limit needs care at just this value.
    EXPECT_EQ(SaturatingFloatToInt32(2147483648.0f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SaturatingFloatToInt32(-1e10f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(SaturatingFloatToInt32(std::numeric_limits<float>::infinity()),
              std::numeric_limits<std::int32_t>::max());
    // The fraction is cut off toward zero on both sides; nothing is rounded.
    EXPECT_EQ(SaturatingFloatToInt32(2.9f), 2);
    EXPECT_EQ(SaturatingFloatToInt32(-2.9f), -2);
}

TEST(FormatTest, Dates) {
    // Single-digit fields show the zero padding, and the differing month and day show that the
    // month comes first.
    const CivilTime t{2024, 3, 5, 7, 4, 9};
    EXPECT_EQ(FormatHHmm(t), "07:04");
    EXPECT_EQ(FormatShortDate(t), "03/05/2024");
    const CivilTime late{1999, 12, 31, 23, 59, 59};
    EXPECT_EQ(FormatHHmm(late), "23:59");
    EXPECT_EQ(FormatShortDate(late), "12/31/1999");
}
