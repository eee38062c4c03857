/*
 * Turns the text of a settings file into a checked DeploymentSettings, or into one error that
 * names the setting at fault. Loading reads the file and passes its text to parsing, which fills a
 * local struct, runs the same validation that code-made settings go through, and hands the struct
 * out only if no step complained. The checks stop at the first problem and report it as a text,
 * with an empty string meaning success. The remaining methods answer questions about the filled
 * settings: wiki links, the redaction list and a printable dump.
 */
#include "game/account/DeploymentSettings.h"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/web/Bcrypt.h"
#include "platform/web/UrlPolicy.h"

namespace game {

namespace {

using plat::web::IsPlainText;
using plat::web::IsPrintableAscii;

std::string CheckPepper(std::string_view name, std::string_view value, size_t length) {
    // The length is counted in bytes and must match exactly. The flag lets spaces through, unlike
    // the token check in CheckSecrets, which passes false.
    if (value.size() != length || !IsPrintableAscii(value, true))
        return std::string(name) + " must be " + std::to_string(length) + " printable ASCII characters";
    return {};
}

std::string CheckSalt(std::string_view name, std::string_view value, int cost) {
    if (!plat::web::IsBcryptSaltShape(value, cost))
        return std::string(name) + " must be a $2a$ salt of cost " + std::to_string(cost);
    // The shape test comes first so that a wrong prefix, length or cost gets the more specific
    // message. A salt can have the right shape and still fail here.
    if (!plat::web::IsCanonicalBcryptSalt(value)) return std::string(name) + " is not a canonical bcrypt salt";
    return {};
}

std::string CheckSecrets(const DeploymentSettings& s, SaltCosts costs) {
    if (s.token.size() != 72 || !IsPrintableAscii(s.token, false))
        return "token must be 72 printable ASCII characters without spaces";
    // The expected cost comes from the caller: with the default SaltCosts, saltA must carry cost 7
    // and saltB cost 10, so swapping the two salts is reported as an error.
    if (auto e = CheckSalt("saltA", s.saltA, costs.saltA); !e.empty()) return e;
    if (auto e = CheckSalt("saltB", s.saltB, costs.saltB); !e.empty()) return e;
    if (auto e = CheckPepper("pepperA", s.pepperA, 30); !e.empty()) return e;
    if (auto e = CheckPepper("pepperB", s.pepperB, 35); !e.empty()) return e;
    if (auto e = CheckPepper("pepperC", s.pepperC, 38); !e.empty()) return e;
    if (auto e = CheckPepper("pepperD", s.pepperD, 38); !e.empty()) return e;
    // pepperC and pepperD are both 38 characters long, so length alone cannot tell them apart; the
    // required space is an extra test for pepperD.
    if (s.pepperD.find(' ') == std::string::npos) return "pepperD must contain a space";
    return {};
}

std::string CheckLinks(const DeploymentSettings& s) {
    struct Link {
        const char* name;
        const std::string* value;
    };
    for (const Link& link : {Link{"gameVersionLink", &s.gameVersionLink},
                             Link{"debugVersionPassLink", &s.debugVersionPassLink}, Link{"newsLink", &s.newsLink},
                             Link{"discountedSkinsLink", &s.discountedSkinsLink}})
        if (!plat::web::IsAllowedUrl(*link.value)) return std::string(link.name) + " must be an https link";
    // An empty main page means that the link is unset and is accepted, while a page listed in
    // wikiPages must always have an allowed link.
    if (!s.wikiMainPage.empty() && !plat::web::IsAllowedUrl(s.wikiMainPage))
        return "wikiMainPage must be an https link";
    for (const auto& [scene, link] : s.wikiPages) {
        // std::find compares the std::string key with each C string by content, so the match is
        // exact and case-sensitive. An unlisted scene is refused because WikiLinkOf would never
        // look it up.
        if (std::find(std::begin(DeploymentSettings::kWikiLevels), std::end(DeploymentSettings::kWikiLevels),
                      scene) == std::end(DeploymentSettings::kWikiLevels))
            return "wikiPages names a scene without a page of its own";
        if (!plat::web::IsAllowedUrl(link)) return "wikiPages of " + scene + " must be an https link";
    }
    // The origin is checked before the avatar link because the link is then judged against that
    // origin.
    if (!plat::web::IsAllowedOrigin(s.avatarOrigin)) return "avatarOrigin must be https://host with no path";
    if (!plat::web::IsAllowedAvatarLink(s.defaultAvatarLink, s.avatarOrigin))
        return "defaultAvatarLink must be a .glb link on the avatar service";
    return {};
}

std::string CheckNames(const DeploymentSettings& s) {
    if (s.gameName.empty() || !IsPlainText(s.gameName)) return "gameName must be a non-empty text";
    if (s.contactAddress.empty() || !IsPlainText(s.contactAddress)) return "contactAddress must be a non-empty text";
    if (s.devlogName.empty() || !IsPlainText(s.devlogName)) return "devlogName must be a non-empty text";
    return {};
}

// "wikiPages": an object of texts, by scene name.
std::string ReadWikiPages(const plat::Json& j, DeploymentSettings& s) {
    auto it = j.find("wikiPages");
    // A missing key is not an error: the map stays empty and each listed level then has no link.
    if (it == j.end()) return {};
    if (!it->is_object()) return "wikiPages must be an object of links by scene name";
    for (const auto& [scene, link] : it->items()) {
        if (!link.is_string()) return "wikiPages must be an object of links by scene name";
        // Pages read before a bad entry stay in the struct, which does no harm because the parser
        // discards the whole struct on an error.
        s.wikiPages[scene] = link.get<std::string>();
    }
    return {};
}

}  // namespace

// A listed level without a page yields an empty link, not the main page. With no entry for "Level
// 2", that scene returns an empty string, whereas "Level 5", which is not in the list, returns
// wikiMainPage.
std::string DeploymentSettings::WikiLinkOf(std::string_view sceneName) const {
    for (const char* level : kWikiLevels)
        if (sceneName == level) {
            auto it = wikiPages.find(level);
            return it == wikiPages.end() ? std::string() : it->second;
        }
    return wikiMainPage;
}

// The web client gets this list so that the values are kept out of its log. A new secret field has
// to be added here as well as to the redacted names in ToString.
std::vector<std::string> DeploymentSettings::Secrets() const {
    return {token, saltA, saltB, pepperA, pepperB, pepperC, pepperD};
}

std::string DeploymentSettings::ToString() const {
    std::string out = WebSettings::ToString();
    auto line = [&](std::string_view name, std::string_view value) {
        out += name;
        out += " = ";
        out += value;
        out += '\n';
    };
    // Only the names are used here; the secret fields themselves are not read, so their values
    // cannot reach the output.
    for (const char* secret : {"token", "saltA", "saltB", "pepperA", "pepperB", "pepperC", "pepperD"})
        line(secret, "<redacted>");
    line("gameName", gameName);
    line("gameVersionLink", gameVersionLink);
    line("debugVersionPassLink", debugVersionPassLink);
    line("newsLink", newsLink);
    line("discountedSkinsLink", discountedSkinsLink);
    line("avatarOrigin", avatarOrigin);
    line("defaultAvatarLink", defaultAvatarLink);
    line("contactAddress", contactAddress);
    line("devlogName", devlogName);
    line("wikiMainPage", wikiMainPage);
    for (const auto& [scene, link] : wikiPages) line("wikiPages." + scene, link);
    return out;
}

// The web settings go first, then secrets, names and links. Only the first error is returned, so a
// file with several mistakes reveals them one load at a time.
std::string ValidateDeploymentSettings(const DeploymentSettings& s, SaltCosts costs) {
    if (auto e = plat::web::ValidateWebSettings(s); !e.empty()) return e;
    if (auto e = CheckSecrets(s, costs); !e.empty()) return e;
    if (auto e = CheckNames(s); !e.empty()) return e;
    return CheckLinks(s);
}

SettingsLoad ParseDeploymentSettings(std::string_view jsonText, SaltCosts costs) {
    SettingsLoad load;
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next line tests together with valid JSON that is not an object, such as an array.
    plat::Json j = plat::Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        load.error = "the settings file is not a JSON object";
        return load;
    }
    DeploymentSettings s;
    // Each row points into the local struct, so the struct must stay in place until
    // ReadTextSettings has written through the pointers. It is moved out only at the end.
    const plat::web::TextSetting texts[] = {
        {"token", &s.token},
        {"saltA", &s.saltA},
        {"saltB", &s.saltB},
        {"pepperA", &s.pepperA},
        {"pepperB", &s.pepperB},
        {"pepperC", &s.pepperC},
        {"pepperD", &s.pepperD},
        {"gameName", &s.gameName},
        {"gameVersionLink", &s.gameVersionLink},
        {"debugVersionPassLink", &s.debugVersionPassLink},
        {"newsLink", &s.newsLink},
        {"discountedSkinsLink", &s.discountedSkinsLink},
        {"avatarOrigin", &s.avatarOrigin},
        {"defaultAvatarLink", &s.defaultAvatarLink},
        {"contactAddress", &s.contactAddress},
        {"devlogName", &s.devlogName},
        {"wikiMainPage", &s.wikiMainPage, false},
    };
    // Each later step runs only while the error is still empty, so the first message is kept and
    // validation never sees a half-read struct.
    load.error = plat::web::ReadWebSettings(j, s);
    if (load.error.empty()) load.error = plat::web::ReadTextSettings(j, texts);
    if (load.error.empty()) load.error = ReadWikiPages(j, s);
    if (load.error.empty()) load.error = ValidateDeploymentSettings(s, costs);
    // Settings are present exactly when the error is empty; callers can test either one.
    if (load.error.empty()) load.settings = std::move(s);
    return load;
}

SettingsLoad LoadDeploymentSettings(const std::string& path, SaltCosts costs) {
    auto text = plat::files::ReadAll(path);
    if (!text) {
        SettingsLoad load;
        load.error = "the settings file cannot be read";
        return load;
    }
    return ParseDeploymentSettings(*text, costs);
}

}  // namespace game
