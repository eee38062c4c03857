#pragma once
// The deployment's settings: the web client's (where the backend is, the
// time-outs, the user agent) and the game's own: the shared token, the
// hashing salts and peppers, the links and the maker's contact address. They
// come from a settings file that the release process supplies; the source
// holds no value of them. Nothing here ever prints a secret.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/WebSettings.h"

namespace game {

struct DeploymentSettings : plat::web::WebSettings {
    std::string token;
    std::string saltA, saltB;
    std::string pepperA, pepperB, pepperC, pepperD;
    std::string gameName;
    std::string gameVersionLink;
    std::string debugVersionPassLink;
    std::string newsLink;
    std::string discountedSkinsLink;
    std::string avatarOrigin;
    std::string defaultAvatarLink;
    std::string contactAddress;
    std::string devlogName;
    // The pause menu's wiki links: the archived page of each level that has
    // one ("wikiPages", by scene name) and the wiki's main page for every
    // other scene ("wikiMainPage"). Either may be left out; an unset link is
    // not offered.
    std::string wikiMainPage;
    std::map<std::string, std::string> wikiPages;

    // The scenes that have a wiki page of their own.
    static constexpr std::array<const char*, 14> kWikiLevels{
        "Level 0",  "Level -0", "Level 1",  "Level 2",   "Level 3",      "Level 4", "Level 6",
        "Level 12", "Level 19", "Level 69", "Level 202", "Level Fun =)", "The Hub", "The Manila Room"};
    // The wiki link for a scene (names compare exactly); empty when unset.
    std::string WikiLinkOf(std::string_view sceneName) const;

    // The token, the salts and the peppers, for the log's redaction list.
    std::vector<std::string> Secrets() const;
    // Every setting, the secrets shown as "<redacted>".
    std::string ToString() const;
};

// The bcrypt costs the salts must carry: 7 and 10 for a deployment; tests run
// with cheaper salts.
struct SaltCosts {
    int saltA = 7;
    int saltB = 10;
};

struct SettingsLoad {
    std::optional<DeploymentSettings> settings;
    std::string error;  // names the setting at fault, never its value
};

SettingsLoad ParseDeploymentSettings(std::string_view jsonText, SaltCosts costs = {});
SettingsLoad LoadDeploymentSettings(const std::string& path, SaltCosts costs = {});
// The whole check, for settings made in code.
std::string ValidateDeploymentSettings(const DeploymentSettings& settings, SaltCosts costs = {});

}  // namespace game
