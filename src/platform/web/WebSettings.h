#pragma once
// What a deployment's settings file tells the web client: where the backend
// is, the time-outs and the user agent. The application reads its own
// settings from the same file with ReadTextSettings and names the values
// that the log must never show when it applies the settings.
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"

namespace plat {
class World;
}

namespace plat::web {

struct WebSettings {
    std::string backendBase;
    std::string userAgent;  // empty: none is sent
    double connectTimeoutS = 15;
    double stallTimeoutS = 30;
    double totalTimeoutS = 120;
    double imageTimeoutS = 20;

    bool BackendIsLoopback() const;
    // One "name = value" line per setting.
    std::string ToString() const;
};

// A text member of a settings object and where it goes.
struct TextSetting {
    const char* name;
    std::string* target;
    bool required = true;
};

// Reads the text members into their targets. An error names the setting at
// fault, never its value; empty when all are read.
std::string ReadTextSettings(const Json& object, std::span<const TextSetting> settings);
// Reads backendBase, userAgent and the time-outs (the missing ones keep
// their defaults).
std::string ReadWebSettings(const Json& object, WebSettings& settings);
// The error of the first setting at fault; empty when all are usable.
std::string ValidateWebSettings(const WebSettings& settings);

// Checks for setting values: printable ASCII only (spaces where allowed);
// a text without control characters.
bool IsPrintableAscii(std::string_view text, bool spaceAllowed);
bool IsPlainText(std::string_view text);

// Configures the world's web client with the settings and hides every one
// of `secrets` from the world's log.
void ApplyWebSettings(World& world, const WebSettings& settings, std::span<const std::string> secrets);

}  // namespace plat::web
