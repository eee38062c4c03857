/*
 * Reads the deployment settings from JSON, checks them and prints them with the secrets hidden.
 * LoadDeploymentSettings reads the file and hands the text to ParseDeploymentSettings, which fills
 * a local settings object from two field tables and passes it to ValidateDeploymentSettings. The
 * first problem stops the work, and its message becomes the load's error; settings are set only
 * when there is none. Messages name the field and the rule but never quote a value, so they do not
 * repeat a secret.
 */
#include "platform/web/DeploymentSettings.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/Format.h"
#include "platform/core/Reflection.h"
#include "platform/web/Bcrypt.h"
#include "platform/web/UrlPolicy.h"

namespace plat::web {

namespace {

bool PrintableAscii(std::string_view text, bool spaceAllowed) {
    for (char c : text) {
        // char may be signed, so the cast keeps bytes from 0x80 up out of the negative range; they
        // then fail the 0x7E limit.
        auto u = static_cast<unsigned char>(c);
        if (u > 0x7E || u < 0x20 || (u == 0x20 && !spaceAllowed)) return false;
    }
    return true;
}

// Looser than PrintableAscii: bytes from 0x80 up pass, so UTF-8 text is accepted, while control
// characters such as a newline or tab are not.
bool PlainText(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string CheckPepper(std::string_view name, std::string_view value, size_t length) {
    // The size counts bytes, which equals characters once all are ASCII.
    if (value.size() != length || !PrintableAscii(value, true))
        return std::string(name) + " must be " + std::to_string(length) + " printable ASCII characters";
    return {};
}

std::string CheckSalt(std::string_view name, std::string_view value, int cost) {
    // The shape test goes first because it is cheap; the canonical one runs a real bcrypt hash at
    // the salt's own cost, and each step of cost doubles that time.
    if (!IsBcryptSaltShape(value, cost))
        return std::string(name) + " must be a $2a$ salt of cost " + std::to_string(cost);
    if (!IsCanonicalBcryptSalt(value)) return std::string(name) + " is not a canonical bcrypt salt";
    return {};
}

std::string CheckTimeout(std::string_view name, double value) {
    // NaN and infinity are refused first; 3600 itself is still accepted.
    if (!std::isfinite(value) || value <= 0 || value > 3600)
        return std::string(name) + " must be a number of seconds above 0";
    return {};
}

}  // namespace

bool DeploymentSettings::BackendIsLoopback() const { return IsLoopbackOrigin(backendBase); }

// The same seven values that ToString hides. The two lists are separate, so a new secret has to be
// added in both places.
std::vector<std::string> DeploymentSettings::Secrets() const {
    return {token, saltA, saltB, pepperA, pepperB, pepperC, pepperD};
}

std::string DeploymentSettings::ToString() const {
    std::string out;
    auto line = [&](std::string_view name, std::string_view value) {
        out += name;
        out += " = ";
        out += value;
        out += '\n';
    };
    const std::string hidden = "<redacted>";
    line("backendBase", backendBase);
    line("token", hidden);
    line("saltA", hidden);
    line("saltB", hidden);
    line("pepperA", hidden);
    line("pepperB", hidden);
    line("pepperC", hidden);
    line("pepperD", hidden);
    line("gameName", gameName);
    line("gameVersionLink", gameVersionLink);
    line("debugVersionPassLink", debugVersionPassLink);
    line("newsLink", newsLink);
    line("discountedSkinsLink", discountedSkinsLink);
    line("avatarOrigin", avatarOrigin);
    line("defaultAvatarLink", defaultAvatarLink);
    line("contactAddress", contactAddress);
    line("devlogName", devlogName);
    line("userAgent", userAgent);
    // Narrowed to float before formatting, so only float precision is shown.
    line("connectTimeoutS", FormatShortest(static_cast<float>(connectTimeoutS)));
    line("stallTimeoutS", FormatShortest(static_cast<float>(stallTimeoutS)));
    line("totalTimeoutS", FormatShortest(static_cast<float>(totalTimeoutS)));
    line("imageTimeoutS", FormatShortest(static_cast<float>(imageTimeoutS)));
    return out;
}

// Returns an empty text when everything passes, else the message of the first failing check.
std::string ValidateDeploymentSettings(const DeploymentSettings& s, SaltCosts costs) {
    if (!IsAllowedOrigin(s.backendBase)) return "backendBase must be https://host[:port] with no path";
    if (s.token.size() != 72 || !PrintableAscii(s.token, false))
        return "token must be 72 printable ASCII characters without spaces";
    if (auto e = CheckSalt("saltA", s.saltA, costs.saltA); !e.empty()) return e;
    if (auto e = CheckSalt("saltB", s.saltB, costs.saltB); !e.empty()) return e;
    if (auto e = CheckPepper("pepperA", s.pepperA, 30); !e.empty()) return e;
    if (auto e = CheckPepper("pepperB", s.pepperB, 35); !e.empty()) return e;
    if (auto e = CheckPepper("pepperC", s.pepperC, 38); !e.empty()) return e;
    if (auto e = CheckPepper("pepperD", s.pepperD, 38); !e.empty()) return e;
    // Checked apart from CheckPepper, which allows spaces but does not ask for one.
    if (s.pepperD.find(' ') == std::string::npos) return "pepperD must contain a space";
    if (s.gameName.empty() || !PlainText(s.gameName)) return "gameName must be a non-empty text";
    struct Link {
        const char* name;
        const std::string* value;
    };
    for (const Link& link : {Link{"gameVersionLink", &s.gameVersionLink},
                             Link{"debugVersionPassLink", &s.debugVersionPassLink}, Link{"newsLink", &s.newsLink},
                             Link{"discountedSkinsLink", &s.discountedSkinsLink}})
        if (!IsAllowedUrl(*link.value)) return std::string(link.name) + " must be an https link";
    // The origin is checked before the avatar link because the link is judged against it.
    if (!IsAllowedOrigin(s.avatarOrigin)) return "avatarOrigin must be https://host with no path";
    if (!IsAllowedAvatarLink(s.defaultAvatarLink, s.avatarOrigin))
        return "defaultAvatarLink must be a .glb link on the avatar service";
    if (s.contactAddress.empty() || !PlainText(s.contactAddress)) return "contactAddress must be a non-empty text";
    if (s.devlogName.empty() || !PlainText(s.devlogName)) return "devlogName must be a non-empty text";
    // An empty user agent passes, as the loop finds nothing to refuse; the field is optional in
    // the JSON too.
    if (!PrintableAscii(s.userAgent, true)) return "userAgent must be printable ASCII";
    if (auto e = CheckTimeout("connectTimeoutS", s.connectTimeoutS); !e.empty()) return e;
    if (auto e = CheckTimeout("stallTimeoutS", s.stallTimeoutS); !e.empty()) return e;
    if (auto e = CheckTimeout("totalTimeoutS", s.totalTimeoutS); !e.empty()) return e;
    if (auto e = CheckTimeout("imageTimeoutS", s.imageTimeoutS); !e.empty()) return e;
    return {};
}

SettingsLoad ParseDeploymentSettings(std::string_view jsonText, SaltCosts costs) {
    SettingsLoad load;
    // Exceptions are off, so bad JSON gives a discarded value; an array or a bare text is refused
    // as well.
    Json j = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        load.error = "the settings file is not a JSON object";
        return load;
    }
    DeploymentSettings s;
    struct TextField {
        const char* name;
        std::string* target;
        bool required;
    };
    // Each row ties a JSON key to its member and says whether it must be present. Keys listed
    // neither here nor in numbers are ignored.
    const TextField texts[] = {
        {"backendBase", &s.backendBase, true},
        {"token", &s.token, true},
        {"saltA", &s.saltA, true},
        {"saltB", &s.saltB, true},
        {"pepperA", &s.pepperA, true},
        {"pepperB", &s.pepperB, true},
        {"pepperC", &s.pepperC, true},
        {"pepperD", &s.pepperD, true},
        {"gameName", &s.gameName, true},
        {"gameVersionLink", &s.gameVersionLink, true},
        {"debugVersionPassLink", &s.debugVersionPassLink, true},
        {"newsLink", &s.newsLink, true},
        {"discountedSkinsLink", &s.discountedSkinsLink, true},
        {"avatarOrigin", &s.avatarOrigin, true},
        {"defaultAvatarLink", &s.defaultAvatarLink, true},
        {"contactAddress", &s.contactAddress, true},
        {"devlogName", &s.devlogName, true},
        {"userAgent", &s.userAgent, false},
    };
    for (const auto& f : texts) {
        auto it = j.find(f.name);
        // A missing optional field keeps the value s was built with; a present one must have the
        // right type, so null is an error rather than absence.
        if (it == j.end()) {
            if (f.required) {
                load.error = std::string(f.name) + " is missing";
                return load;
            }
            continue;
        }
        if (!it->is_string()) {
            load.error = std::string(f.name) + " must be a text";
            return load;
        }
        *f.target = it->get<std::string>();
    }
    struct NumberField {
        const char* name;
        double* target;
    };
    const NumberField numbers[] = {{"connectTimeoutS", &s.connectTimeoutS},
                                   {"stallTimeoutS", &s.stallTimeoutS},
                                   {"totalTimeoutS", &s.totalTimeoutS},
                                   {"imageTimeoutS", &s.imageTimeoutS}};
    // Every number is optional. Integers count as numbers too, so 10 is read as 10.0; the range is
    // left to CheckTimeout.
    for (const auto& f : numbers) {
        auto it = j.find(f.name);
        if (it == j.end()) continue;
        if (!it->is_number()) {
            load.error = std::string(f.name) + " must be a number";
            return load;
        }
        *f.target = it->get<double>();
    }
    // s is moved out only on success, so a caller never gets half-checked settings.
    load.error = ValidateDeploymentSettings(s, costs);
    if (load.error.empty()) load.settings = std::move(s);
    return load;
}

SettingsLoad LoadDeploymentSettings(const std::string& path, SaltCosts costs) {
    auto text = files::ReadAll(path);
    if (!text) {
        SettingsLoad load;
        load.error = "the settings file cannot be read";
        return load;
    }
    return ParseDeploymentSettings(*text, costs);
}

}  // namespace plat::web
