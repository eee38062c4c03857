#pragma once
// Calendar dates from day counts, in the proleptic Gregorian calendar: the
// one conversion the game's guest names and the local backend's record dates
// share.
#include <cstdint>

namespace plat {

struct CivilDate {
    int64_t year = 1970;
    int64_t month = 1;  // 1 to 12
    int64_t day = 1;    // 1 to 31
};

// a / b rounded toward minus infinity (b > 0).
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The date `days` days after 1970-01-01 (negative days lie before it).
constexpr CivilDate CivilDateFromDays(int64_t days) {
    const int64_t z = days + 719468;  // days since 0000-03-01
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = doy - (153 * mp + 2) / 5 + 1;
    date.month = mp < 10 ? mp + 3 : mp - 9;
    date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

// The date of a moment given in seconds since 1970-01-01 00:00.
constexpr CivilDate CivilDateFromSeconds(int64_t seconds) { return CivilDateFromDays(FloorDiv(seconds, 86400)); }

}  // namespace plat
