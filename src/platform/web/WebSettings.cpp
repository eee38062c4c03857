/*
 * Reads web settings from a JSON object, checks their values and hands them to the world's
 * HttpClient. Reading reports missing or wrongly typed entries, validation judges the values, and
 * applying checks nothing, so callers should run the three in that order. Readers and checks
 * return an error text, empty on success.
 */
#include "platform/web/WebSettings.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/web/HttpClient.h"
#include "platform/web/UrlPolicy.h"

namespace plat::web {

namespace {

// Ties a JSON key to the variable it fills. The target is not owned and must outlive the read.
struct NumberSetting {
    const char* name;
    double* target;
};

// Accepts values above 0 up to and including 3600. NaN would slip through both comparisons, since
// each is false for it, so the finite test is needed.
std::string CheckTimeout(std::string_view name, double value) {
    if (!std::isfinite(value) || value <= 0 || value > 3600)
        return std::string(name) + " must be a number of seconds above 0";
    return {};
}

// An absent key leaves its target as it was, which keeps defaults. Targets are written one by one,
// so an error at a later key leaves earlier ones already changed.
std::string ReadNumberSettings(const Json& object, std::span<const NumberSetting> settings) {
    for (const auto& setting : settings) {
        auto it = object.find(setting.name);
        if (it == object.end()) continue;
        if (!it->is_number()) return std::string(setting.name) + " must be a number";
        *setting.target = it->get<double>();
    }
    return {};
}

}  // namespace

bool IsPrintableAscii(std::string_view text, bool spaceAllowed) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u > 0x7E || u < 0x20 || (u == 0x20 && !spaceAllowed)) return false;
    }
    return true;
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted, while tabs and line breaks are not. Without
// the cast, signed chars would make those bytes negative and refuse them.
bool IsPlainText(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

bool WebSettings::BackendIsLoopback() const { return IsLoopbackOrigin(backendBase); }

// Time-outs are narrowed to float for printing only; the stored doubles stay as they are.
std::string WebSettings::ToString() const {
    std::string out;
    auto line = [&](std::string_view name, std::string_view value) {
        out += name;
        out += " = ";
        out += value;
        out += '\n';
    };
    line("backendBase", backendBase);
    line("userAgent", userAgent);
    line("connectTimeoutS", FormatShortest(static_cast<float>(connectTimeoutS)));
    line("stallTimeoutS", FormatShortest(static_cast<float>(stallTimeoutS)));
    line("totalTimeoutS", FormatShortest(static_cast<float>(totalTimeoutS)));
    line("imageTimeoutS", FormatShortest(static_cast<float>(imageTimeoutS)));
    return out;
}

// A required key must be present, but an empty text satisfies it; judging the content is left to
// validation.
std::string ReadTextSettings(const Json& object, std::span<const TextSetting> settings) {
    for (const auto& setting : settings) {
        auto it = object.find(setting.name);
        if (it == object.end()) {
            if (setting.required) return std::string(setting.name) + " is missing";
            continue;
        }
        if (!it->is_string()) return std::string(setting.name) + " must be a text";
        *setting.target = it->get<std::string>();
    }
    return {};
}

std::string ReadWebSettings(const Json& object, WebSettings& s) {
    const TextSetting texts[] = {{"backendBase", &s.backendBase, true}, {"userAgent", &s.userAgent, false}};
    const NumberSetting numbers[] = {{"connectTimeoutS", &s.connectTimeoutS},
                                     {"stallTimeoutS", &s.stallTimeoutS},
                                     {"totalTimeoutS", &s.totalTimeoutS},
                                     {"imageTimeoutS", &s.imageTimeoutS}};
    // Texts are read first, so a missing backendBase is reported before any wrongly typed
    // time-out, and the time-outs are then left untouched.
    if (auto e = ReadTextSettings(object, texts); !e.empty()) return e;
    return ReadNumberSettings(object, numbers);
}

// Returns the first failure only. An empty userAgent passes, as it has no character to refuse.
std::string ValidateWebSettings(const WebSettings& s) {
    if (!IsAllowedOrigin(s.backendBase)) return "backendBase must be https://host[:port] with no path";
    if (!IsPrintableAscii(s.userAgent, true)) return "userAgent must be printable ASCII";
    if (auto e = CheckTimeout("connectTimeoutS", s.connectTimeoutS); !e.empty()) return e;
    if (auto e = CheckTimeout("stallTimeoutS", s.stallTimeoutS); !e.empty()) return e;
    if (auto e = CheckTimeout("totalTimeoutS", s.totalTimeoutS); !e.empty()) return e;
    if (auto e = CheckTimeout("imageTimeoutS", s.imageTimeoutS); !e.empty()) return e;
    return {};
}

void ApplyWebSettings(World& world, const WebSettings& settings, std::span<const std::string> secrets) {
    // Secrets reach the log before the client is fetched or configured.
    for (const auto& secret : secrets) world.GetLog().AddSecret(secret);
    HttpClient& client = world.State<HttpClient>();
    // Starting from the current options keeps what these settings do not cover, such as caBundle,
    // the size limits and maxRedirects. A fresh HttpClientOptions would reset them to defaults.
    HttpClientOptions options = client.Options();
    options.connectTimeoutS = settings.connectTimeoutS;
    options.stallTimeoutS = settings.stallTimeoutS;
    options.totalTimeoutS = settings.totalTimeoutS;
    options.imageTimeoutS = settings.imageTimeoutS;
    options.userAgent = settings.userAgent;
    client.Configure(std::move(options));
}

}  // namespace plat::web
