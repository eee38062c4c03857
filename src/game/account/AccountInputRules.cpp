#include "game/account/AccountInputRules.h"

#include <cstdint>

#include "platform/core/Format.h"
#include "platform/core/Time.h"
#include "platform/ui/Utf8.h"

namespace game {

namespace {
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890!@#$%^-+_=";
static_assert(kAlphabet.size() == 72);

// Floor division for the calendar arithmetic below.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

std::string_view UsernameAlphabet() { return kAlphabet; }

bool UsesOnlyUsernameAlphabet(std::string_view text) {
    for (char c : text)
        if (kAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

size_t TextLength(std::string_view text) { return plat::ui::CodePointCount(text); }

std::string NameSuffixOf(std::string_view hash) {
    std::string suffix(hash.substr(hash.size() > 4 ? hash.size() - 4 : 0));
    for (char& c : suffix) {
        if (c == '.') c = '_';
        else if (c == '/') c = '-';
    }
    return suffix;
}

std::string LocalDateDigits(const plat::Time& time) {
    const int64_t local =
        FloorDiv(time.UnixTimeUs(), 1'000'000) + static_cast<int64_t>(time.TimeZoneOffsetMinutes()) * 60;
    const int64_t days = FloorDiv(local, 86400);
    const int64_t secondOfDay = local - days * 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return plat::FormatInt(month) + plat::FormatInt(day) + plat::FormatInt(secondOfDay / 3600) +
           plat::FormatInt(secondOfDay / 60 % 60) + plat::FormatInt(secondOfDay % 60);
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace game
