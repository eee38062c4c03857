#pragma once
// The identity texts the backend forms carry. The device identifier and
// passwords only ever leave the game as bcrypt hashes made with the
// deployment's salts and peppers. Each function gives nothing when the
// settings are missing or the hash fails; the form is then not sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct BackendIdentity {
    // A development build outside the editor stands in a typed user name for
    // the device.
    static bool UsesDevelopmentIdentity();

    // bcrypt(device identifier + pepper A, salt A): the hashed device
    // identifier in its operating-system form.
    static std::optional<std::string> HashedDeviceId();
    // bcrypt(ASCII-upper-cased typed name + pepper B, salt B).
    static std::optional<std::string> DevelopmentIdentity(std::string_view typedName);
    // The `device_id` of routines that honour the development identity.
    static std::optional<std::string> DeviceIdFor(std::string_view typedName);

    // bcrypt(typed password, salt B).
    static std::optional<std::string> PasswordHash(std::string_view typedPassword);
    // A guest's password: the last 50 characters of the hashed device
    // identifier and the last 50 of the registration id, not hashed again.
    static std::string GuestPassword(std::string_view hashedDeviceId, std::string_view registrationId);
    // bcrypt(user name + device identifier, salt A).
    static std::optional<std::string> RegistrationId(std::string_view username);
    // Development builds: bcrypt(typed password + typed name + pepper C, salt A).
    static std::optional<std::string> DevelopmentRegistrationId(std::string_view typedPassword,
                                                                std::string_view typedName);
    // bcrypt(Discord id in decimal, salt B).
    static std::optional<std::string> DiscordPassword(uint64_t discordId);
    // Development builds: bcrypt(Discord id + name + pepper C, salt A).
    static std::optional<std::string> DiscordDevelopmentRegistrationId(uint64_t discordId, std::string_view name);
    // The last 4 characters of bcrypt(device identifier + pepper D, salt B).
    static std::optional<std::string> NameSuggestionSuffix();

    // model + " (" + operating system + ")".
    static std::string DeviceModel();
    // "LinuxPlayer", "WindowsPlayer", ... as the platform layer spells it.
    static std::string PlatformName();
};

}  // namespace game
