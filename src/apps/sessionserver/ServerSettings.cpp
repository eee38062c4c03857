/*
 * Loads the server's settings from a JSON file into a caller's ServerSettings, overwriting just
 * the fields whose keys are present, apart from the worker count, which gets a computed default.
 * LoadServerSettings first reads the optional deployment file, then the main file's own keys, so
 * the main file wins where both name a value. Take and TakeAddress treat an absent key as success,
 * and the first failure ends the load with its message in the error string. Range and
 * required-value checks come after the reading. A failed load can leave the struct partly filled.
 */
#include "apps/sessionserver/ServerSettings.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "nlohmann/json.hpp"
#include "platform/core/Files.h"
#include "platform/net/FrontDoor.h"

namespace sessionserver {

namespace {

using Json = nlohmann::json;

bool ReadJson(const std::string& path, Json& out, std::string& error) {
    auto text = plat::files::ReadAll(path);
    if (!text) {
        error = "cannot read " + path;
        return false;
    }
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // test turns into an ordinary error.
    out = Json::parse(*text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        error = path + " is not a JSON object";
        return false;
    }
    return true;
}

template <class T>
bool Take(const Json& j, const char* key, T& out, std::string& error) {
    // An absent key leaves the field as it was, whether that is a struct default or a deployment
    // value. A JSON null is not absent: converting it to a number or text throws, so it is
    // reported as the wrong type.
    auto it = j.find(key);
    if (it == j.end()) return true;
    try {
        out = it->get<T>();
        return true;
    } catch (const Json::exception&) {
        error = std::string("the setting \"") + key + "\" has the wrong type";
        return false;
    }
}

bool TakeAddress(const Json& j, const char* key, std::string& host, uint16_t& port, std::string& error) {
    std::string text;
    if (!Take(j, key, text, error)) return false;
    if (text.empty()) return true;
    uint16_t p = 0;
    if (text.size() > 2 && text.substr(text.size() - 2) == ":0") {
        host = text.substr(0, text.size() - 2);
        port = 0;
        return true;
    }
    if (!plat::net::SplitHostPort(text, host, p)) {
        error = std::string("the setting \"") + key + "\" needs host:port";
        return false;
    }
    port = p;
    return true;
}

// Relative paths are taken from the settings file's folder.
std::string Beside(const std::string& settingsPath, const std::string& path) {
    // With settings in "conf/server.json", "cert.pem" becomes "conf/cert.pem". An empty path must
    // stay empty, because later checks read that as not set.
    if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
    return (std::filesystem::path(settingsPath).parent_path() / path).string();
}

}  // namespace

int DefaultWorkers() {
    // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into
    // 1; 16 cores give 8.
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
}

bool IsLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

bool LoadServerSettings(const std::string& path, ServerSettings& s, std::string& error) {
    Json j;
    if (!ReadJson(path, j, error)) return false;
    std::string deployment;
    if (!Take(j, "deployment", deployment, error)) return false;
    // This must run before the main file's keys are taken, or the deployment's values would
    // replace them. Its "gameName" lands in appName, which "appName" below can still override.
    if (!deployment.empty()) {
        Json d;
        if (!ReadJson(Beside(path, deployment), d, error)) return false;
        if (!Take(d, "token", s.token, error) || !Take(d, "backendBase", s.backendBase, error) ||
            !Take(d, "gameName", s.appName, error))
            return false;
    }
    if (!TakeAddress(j, "udpListen", s.udpHost, s.udpPort, error) ||
        !TakeAddress(j, "frontDoorListen", s.frontDoorHost, s.frontDoorPort, error) ||
        !Take(j, "certificate", s.certificate, error) || !Take(j, "key", s.key, error) ||
        !Take(j, "appName", s.appName, error) || !Take(j, "appVersion", s.appVersion, error) ||
        !Take(j, "token", s.token, error) || !Take(j, "backendBase", s.backendBase, error) ||
        !Take(j, "backendCaFile", s.backendCaFile, error) || !Take(j, "backendTimeoutMs", s.backendTimeoutMs, error) ||
        !Take(j, "verifierThreads", s.verifierThreads, error) || !Take(j, "tickRate", s.tickRate, error) ||
        !Take(j, "allowInlineAuth", s.allowInlineAuth, error) || !Take(j, "timeoutMinMs", s.timeoutMinMs, error) ||
        !Take(j, "timeoutMaxMs", s.timeoutMaxMs, error) || !Take(j, "peers", s.peers, error) ||
        !Take(j, "peerCaFile", s.peerCaFile, error) || !Take(j, "peerStatusMs", s.peerStatusMs, error) ||
        !Take(j, "peerTimeoutMs", s.peerTimeoutMs, error))
        return false;
    // Replaces the struct's default of 1 before the key is read, so a file without "workers" gets
    // the machine's count and an explicit value still wins.
    s.workers = DefaultWorkers();
    if (!Take(j, "workers", s.workers, error)) return false;
    if (s.workers < 1 || s.workers > 64) {
        error = "the setting \"workers\" must lie in 1..64";
        return false;
    }
    // Paths are resolved once the keys have been read, against the main settings file's folder.
    s.peerCaFile = Beside(path, s.peerCaFile);
    s.certificate = Beside(path, s.certificate);
    s.key = Beside(path, s.key);
    s.backendCaFile = Beside(path, s.backendCaFile);
    if (auto r = j.find("regions"); r != j.end()) {
        if (!r->is_object() || r->empty()) {
            error = "the setting \"regions\" needs an object of region codes and addresses";
            return false;
        }
        // Without the clear, the default "eu" entry would remain beside the regions the file
        // names. A file with no "regions" key never gets here and keeps that default.
        s.regions.clear();
        for (auto& [code, address] : r->items()) {
            if (!plat::net::IsKnownRegion(code) || !address.is_string()) {
                error = "unknown region \"" + code + "\" or an address that is not text";
                return false;
            }
            std::string host;
            uint16_t port = 0;
            std::string a = address.get<std::string>();
            // The split is just a format check: host and port are dropped and the original text is
            // stored. An empty address passes, since it stands for this process's own UDP address.
            if (!a.empty() && !plat::net::SplitHostPort(a, host, port)) {
                error = "the address of region \"" + code + "\" needs host:port";
                return false;
            }
            s.regions[code] = a;
        }
    }
    if (auto l = j.find("limits"); l != j.end()) {
        if (!l->is_object()) {
            error = "the setting \"limits\" needs an object";
            return false;
        }
        // Limits are taken one by one over the defaults, so a partial object changes just the
        // limits it names. Note that "maxPlayersPerSession" fills maxPlayersLimit.
        auto& c = s.limits;
        if (!Take(*l, "maxConnections", c.maxConnections, error) ||
            !Take(*l, "maxPlayersPerSession", c.maxPlayersLimit, error) ||
            !Take(*l, "messagesPerSecond", c.messagesPerSecond, error) ||
            !Take(*l, "rpcsPerSecond", c.rpcsPerSecond, error) ||
            !Take(*l, "droppedPerSecond", c.droppedPerSecond, error))
            return false;
    }
    if (s.tickRate < 1 || s.tickRate > 1000) {
        error = "the setting \"tickRate\" must lie in 1..1000";
        return false;
    }
    if (s.certificate.empty() || s.key.empty()) {
        error = "the settings need \"certificate\" and \"key\" (PEM files of the front door)";
        return false;
    }
    // Tested after both sources are read, so either file may supply each value. An explicit empty
    // string in the main file replaces the deployment's value and fails here.
    if (s.token.empty() || s.backendBase.empty()) {
        error = "the settings need \"token\" and \"backendBase\" (or a \"deployment\" file with them)";
        return false;
    }
    return true;
}

}  // namespace sessionserver
