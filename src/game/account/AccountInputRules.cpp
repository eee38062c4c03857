/*
 * Checks typed names and builds small texts for the account screens. The functions share no state
 * beyond the constant alphabet. Each returns its result and leaves its input unchanged.
 */
#include "game/account/AccountInputRules.h"

#include <cstdint>

#include "platform/core/CivilDate.h"
#include "platform/core/Format.h"
#include "platform/core/Time.h"
#include "platform/ui/Utf8.h"

namespace game {

namespace {
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890!@#$%^-+_=";
static_assert(kAlphabet.size() == 72);
}  // namespace

std::string_view UsernameAlphabet() { return kAlphabet; }

// An empty text passes, so emptiness needs its own check.
bool UsesOnlyUsernameAlphabet(std::string_view text) {
    for (char c : text)
        if (kAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

size_t TextLength(std::string_view text) { return plat::ui::CodePointCount(text); }

std::string NameSuffixOf(std::string_view hash) {
    // A hash of four characters or fewer is used whole; subtracting 4 from a smaller unsigned size
    // would wrap.
    std::string suffix(hash.substr(hash.size() > 4 ? hash.size() - 4 : 0));
    for (char& c : suffix) {
        if (c == '.') c = '_';
        else if (c == '/') c = '-';
    }
    return suffix;
}

std::string LocalDateDigits(const plat::Time& time) {
    // FloorDiv rounds down for times before 1970 too, which keeps secondOfDay within 0 to 86399.
    const int64_t local =
        plat::FloorDiv(time.UnixTimeUs(), 1'000'000) + static_cast<int64_t>(time.TimeZoneOffsetMinutes()) * 60;
    const int64_t secondOfDay = local - plat::FloorDiv(local, 86400) * 86400;
    const plat::CivilDate date = plat::CivilDateFromSeconds(local);
    // 34200 seconds give "9", "30" and "0".
    return plat::FormatInt(date.month) + plat::FormatInt(date.day) + plat::FormatInt(secondOfDay / 3600) +
           plat::FormatInt(secondOfDay / 60 % 60) + plat::FormatInt(secondOfDay % 60);
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace game
