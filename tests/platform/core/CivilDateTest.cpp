/*
 * Checks the conversion from day and second counts since 1970-01-01 to calendar dates. Fixed cases
 * cover the leap rules and negative counts, and a walk over 400 years compares each day with a
 * calendar stepped forward independently by the helpers here.
 */
#include <gtest/gtest.h>

#include "platform/core/CivilDate.h"

using namespace plat;

namespace {

bool operator==(const CivilDate& a, const CivilDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// 1900 is no leap year, 2000 is one.
bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Month runs from 1 to 12, hence the shift by one into the table.
int64_t DaysIn(int64_t year, int64_t month) {
    static constexpr int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

TEST(CivilDateTest, KnownDaysAroundTheEpochAndTheLeapRules) {
    struct Case {
        int64_t days;
        CivilDate date;
    };
    const Case cases[] = {
        {0, {1970, 1, 1}},     {-1, {1969, 12, 31}},     {11016, {2000, 2, 29}},   {11017, {2000, 3, 1}},
        {-25508, {1900, 3, 1}}, {47540, {2100, 2, 28}},  {20082, {2024, 12, 25}}, {-135140, {1600, 1, 1}},
    };
    for (const Case& c : cases) {
        const CivilDate got = CivilDateFromDays(c.days);
        EXPECT_TRUE(got == c.date) << c.days << " gave " << got.year << "-" << got.month << "-" << got.day;
    }
}

TEST(CivilDateTest, SecondsBeforeTheEpochBelongToThePreviousDay) {
    // The division must round down: -1 / 86400 truncated toward zero would give day 0, January 1.
    EXPECT_TRUE(CivilDateFromSeconds(-1) == (CivilDate{1969, 12, 31}));
    EXPECT_TRUE(CivilDateFromSeconds(-86400) == (CivilDate{1969, 12, 31}));
    EXPECT_TRUE(CivilDateFromSeconds(-86401) == (CivilDate{1969, 12, 30}));
    EXPECT_TRUE(CivilDateFromSeconds(86399) == (CivilDate{1970, 1, 1}));
}

TEST(CivilDateTest, EveryDayOfFourCenturiesFollowsTheOneBefore) {
    CivilDate expected{1800, 1, 1};
    // -62091 is 1800-01-01, and 146097 days are one full 400-year cycle, so the walk ends on
    // 2199-12-31.
    for (int64_t days = -62091; days < -62091 + 146097; ++days) {
        const CivilDate got = CivilDateFromDays(days);
        // Stops at the first mismatch, since expected would differ on the following days too.
        ASSERT_TRUE(got == expected) << days << " gave " << got.year << "-" << got.month << "-" << got.day;
        if (++expected.day > DaysIn(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
}
