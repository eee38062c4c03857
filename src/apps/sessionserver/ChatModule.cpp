/*
 * Starts an optional chat server from a JSON settings file and answers its name checks through the
 * account verifier it shares with the front door. Start builds the server object only when
 * "chatListen" is present, so Port and the destructor both allow for there being none. A proof
 * travels from the chat server to the verifier as AuthValues, and the verdict comes back through
 * the callback the chat server supplied.
 */
#include "apps/sessionserver/ChatModule.h"

#include <filesystem>
#include <fstream>

#include "game/interface/ChatConnectionBehavior.h"
#include "game/interface/ChatRankTags.h"
#include "platform/core/Format.h"
#include "nlohmann/json.hpp"

namespace sessionserver {

std::string AttestedChatName(const plat::net::PlayerIdentity& identity) {
    return game::ChatNameFor(identity.Claim("rank"), identity.userName);
}

ChatModule::ChatModule(std::string path, const ServerSettings& s, AccountVerifier& v, Log l)
    : settingsPath(std::move(path)), serverSettings(s), verifier(v), log(std::move(l)) {}

ChatModule::~ChatModule() {
    if (server) server->Stop();
}

bool ChatModule::Start(std::string& error) {
    std::ifstream in(settingsPath);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    // Parsing runs without exceptions: an absent or malformed file yields a discarded value, which
    // is not an object, and so counts as chat not configured.
    if (!j.is_object() || !j.contains("chatListen")) return true;
    auto text = [&](const char* key, std::string fallback) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
    };
    plat::chat::ChatServerOptions options;
    const std::string listen = text("chatListen", "");
    // The last colon splits host from port, so a host may hold colons itself: "::1:5055" gives
    // "::1" and 5055. A text without a colon has no port, and ":5055" has an empty host; both are
    // refused below.
    const size_t colon = listen.rfind(':');
    auto port = colon == std::string::npos ? std::nullopt : plat::ParseInt32(listen.substr(colon + 1));
    if (!port || *port < 0 || *port > 65535 || colon == 0) {
        error = "chatListen needs host:port (port 0: any free one)";
        return false;
    }
    options.host = listen.substr(0, colon);
    options.port = static_cast<uint16_t>(*port);
    options.certificate = serverSettings.certificate;
    options.key = serverSettings.key;
    plat::chat::ChatServiceSettings service;
    service.appName = text("chatAppName", serverSettings.appName);
    service.appSecret = text("chatAppSecret", "");
    service.dataDir = text("chatData", "");
    service.channels = {game::ChatConnectionBehavior::kGlobalChannel, game::ChatConnectionBehavior::kTerminalChannel};
    service.defaultChannel = game::ChatConnectionBehavior::kGlobalChannel;
    for (std::string_view tag : game::kChatRankTags) service.namePrefixes.emplace_back(tag);
    if (!service.dataDir.empty()) std::filesystem::create_directories(service.dataDir);

    // The check returns before the verdict is known; `done` moves into the verifier's callback and
    // is called there.
    auto check = [this](const plat::chat::AccountProof& proof, std::function<void(plat::chat::NameCheck)> done) {
        plat::net::AuthValues auth;
        for (auto& [k, v] : proof) auth.Add(k, v);
        verifier.Submit(std::move(auth), [done = std::move(done)](plat::net::VerifyResult r) {
            if (!r.ok) return done({plat::chat::NameCheck::Outcome::Denied, {}});
            done({plat::chat::NameCheck::Outcome::Verified, AttestedChatName(r.identity)});
        });
    };
    server = std::make_unique<plat::chat::ChatServer>(options, service, check, log);
    return server->Start(error);
}

}  // namespace sessionserver
