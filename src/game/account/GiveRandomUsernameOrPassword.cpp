/*
 * Puts a generated password or a suggested user name into the input field on the same object. Both
 * methods find the field themselves if it is not held yet, and do nothing without one.
 */
#include "game/account/GiveRandomUsernameOrPassword.h"

#include <array>
#include <string_view>

#include "game/account/AccountInputRules.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace game {

namespace {
constexpr std::array<const char*, 4> kNamePrefixes = {"Lazy-", "Bruh-", "Dude-", "Dull-"};
}

void GiveRandomUsernameOrPassword::OnStart() { field = GetComponent<plat::ui::InputField>(); }

void GiveRandomUsernameOrPassword::GiveARandomPassword() {
    if (!field) field = GetComponent<plat::ui::InputField>();
    plat::ui::InputField* f = field.Get();
    if (!f) return;
    constexpr std::string_view characters = kPasswordCharacters;
    // The highest index drawn below is 61, so a change to the character set must change that bound
    // too; this stops the build until it does.
    static_assert(characters.size() == 62);
    std::string password;
    for (int i = 0; i < kPasswordLength; ++i)
        password += characters[static_cast<size_t>(plat::SecureRandomRangeInt(0, 61))];
    f->SetContentType(plat::ui::ContentType::Standard);
    f->SetText(std::move(password));
}

void GiveRandomUsernameOrPassword::GiveARandomUsername() {
    if (!field) field = GetComponent<plat::ui::InputField>();
    plat::ui::InputField* f = field.Get();
    if (!f) return;
    auto suffix = BackendIdentity::NameSuggestionSuffix();
    // Without a suffix the field keeps its text and the configuration error is shown instead of
    // half a name.
    if (!suffix) {
        BackendSettings::ShowConfigurationError();
        return;
    }
    const int pick = GetRandom().RangeInt(0, static_cast<int32_t>(kNamePrefixes.size()) - 1);
    f->SetText(std::string(kNamePrefixes[static_cast<size_t>(pick)]) + NameSuffixOf(*suffix) +
               LocalDateDigits(GetTime()));
}

}  // namespace game
