/*
 * Builds the device, password and registration texts for the backend forms by joining inputs with
 * the deployment's peppers and hashing them with one of two salts. Settings and Hash are the
 * shared steps: the first yields null without a configuration, which callers turn into an empty
 * result, and the second goes through one memo in the world state. The order of the joined parts,
 * the choice of salt and the letter case all shape the hash, so changing any of them yields a
 * different identity.
 */
#include "game/account/BackendIdentity.h"

#include "game/account/BackendSettings.h"
#include "platform/core/World.h"
#include "platform/web/Bcrypt.h"

namespace game {

namespace {

// LogUnexpectedReply takes the hashes it blanks from this same memo, so hashing elsewhere would
// keep a value out of that list.
std::optional<std::string> Hash(std::string_view phrase, std::string_view salt) {
    return plat::World::CurrentRef().State<plat::web::BcryptMemo>().Hash(phrase, salt);
}

const DeploymentSettings* Settings() {
    auto& s = BackendSettings::Get();
    return s.values ? &*s.values : nullptr;
}

const std::string& DeviceIdentifier() { return plat::World::CurrentRef().App().device.uniqueIdentifier; }

// Changes a to z and leaves other bytes alone, so the result does not depend on the locale. "Bob"
// and "bob" thus share one development identity.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool BackendIdentity::UsesDevelopmentIdentity() {
    const auto& device = plat::World::CurrentRef().App().device;
    return device.isDebugBuild && !device.isEditor;
}

std::optional<std::string> BackendIdentity::HashedDeviceId() {
    const auto* s = Settings();
    // Without this test, all devices with an empty identifier would hash the pepper alone and
    // share one identity.
    if (!s || DeviceIdentifier().empty()) return std::nullopt;
    return Hash(DeviceIdentifier() + s->pepperA, s->saltA);
}

std::optional<std::string> BackendIdentity::DevelopmentIdentity(std::string_view typedName) {
    const auto* s = Settings();
    if (!s) return std::nullopt;
    return Hash(UpperAscii(typedName) + s->pepperB, s->saltB);
}

std::optional<std::string> BackendIdentity::DeviceIdFor(std::string_view typedName) {
    return UsesDevelopmentIdentity() ? DevelopmentIdentity(typedName) : HashedDeviceId();
}

std::optional<std::string> BackendIdentity::PasswordHash(std::string_view typedPassword) {
    const auto* s = Settings();
    if (!s) return std::nullopt;
    return Hash(typedPassword, s->saltB);
}

std::string BackendIdentity::GuestPassword(std::string_view hashedDeviceId, std::string_view registrationId) {
    // A 60-character bcrypt hash is cut from position 10; a text of 50 characters or fewer is
    // taken whole, which also keeps the subtraction from wrapping.
    auto last50 = [](std::string_view t) { return t.substr(t.size() > 50 ? t.size() - 50 : 0); };
    return std::string(last50(hashedDeviceId)) + std::string(last50(registrationId));
}

std::optional<std::string> BackendIdentity::RegistrationId(std::string_view username) {
    const auto* s = Settings();
    if (!s || DeviceIdentifier().empty()) return std::nullopt;
    // The name goes in as given, not upper-cased as in DevelopmentIdentity, so its letter case
    // matters here.
    return Hash(std::string(username) + DeviceIdentifier(), s->saltA);
}

std::optional<std::string> BackendIdentity::DevelopmentRegistrationId(std::string_view typedPassword,
                                                                      std::string_view typedName) {
    const auto* s = Settings();
    if (!s) return std::nullopt;
    return Hash(std::string(typedPassword) + std::string(typedName) + s->pepperC, s->saltA);
}

std::optional<std::string> BackendIdentity::DiscordPassword(uint64_t discordId) {
    const auto* s = Settings();
    if (!s) return std::nullopt;
    return Hash(std::to_string(discordId), s->saltB);
}

std::optional<std::string> BackendIdentity::DiscordDevelopmentRegistrationId(uint64_t discordId,
                                                                             std::string_view name) {
    const auto* s = Settings();
    if (!s) return std::nullopt;
    return Hash(std::to_string(discordId) + std::string(name) + s->pepperC, s->saltA);
}

std::optional<std::string> BackendIdentity::NameSuggestionSuffix() {
    const auto* s = Settings();
    if (!s || DeviceIdentifier().empty()) return std::nullopt;
    auto hash = Hash(DeviceIdentifier() + s->pepperD, s->saltB);
    if (!hash) return std::nullopt;
    // For a 60-character hash this starts at position 56, inside the hash part and past the salt,
    // which would be the same on every device.
    return hash->substr(hash->size() - 4);
}

std::string BackendIdentity::DeviceModel() {
    const auto& device = plat::World::CurrentRef().App().device;
    return device.model + " (" + device.operatingSystem + ")";
}

std::string BackendIdentity::PlatformName() { return plat::World::CurrentRef().App().device.platform; }

}  // namespace game
