#pragma once
// Checks a connection's custom authentication values against the backend's
// "/id/user-info.php" and gives the verified identity (a name, the "rank"
// and "isMod" claims): the last "username", "password" (the account id),
// "game_name" and "token" count; the token must be the deployment's; the
// reply must hold "Success!", at least 14 fields, the user name in field 2
// and no ban reason in field 5. Definite answers
// are remembered for 60 seconds per (id, name). No value is ever logged.
//
// Verify blocks (up to the backend time-out); Submit runs it on one of the
// verifier's threads and calls `done` there.
#include <atomic>
#include <condition_variable>
#include <optional>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/SessionCore.h"

namespace sessionserver {

struct VerifierSettings {
    std::string backendBase;
    std::string token;
    std::string caFile;
    int timeoutMs = 10'000;
    int threads = 4;
    int cacheSeconds = 60;
};

// The rank as the game shows it: a special code as it is, else the rank
// points divided by 1000.
std::string RankOf(const std::string& field);
// The identity in a user-info reply for `username`; nullopt when the reply
// does not accept that account.
std::optional<plat::net::PlayerIdentity> IdentityFromUserInfo(const std::string& reply, const std::string& username);

class AccountVerifier {
public:
    explicit AccountVerifier(VerifierSettings settings);
    ~AccountVerifier();
    AccountVerifier(const AccountVerifier&) = delete;
    AccountVerifier& operator=(const AccountVerifier&) = delete;

    plat::net::VerifyResult Verify(const plat::net::AuthValues& auth);
    void Submit(plat::net::AuthValues auth, std::function<void(plat::net::VerifyResult)> done);
    // Requests made to the backend so far.
    uint64_t BackendRequests() const { return requests; }

private:
    struct CacheEntry {
        plat::net::VerifyResult result;
        int64_t expiresMs = 0;
    };
    void Worker();
    // The backend's reply; false when it could not be reached.
    bool Post(const std::string& id, const std::string& gameName, std::string& reply);

    VerifierSettings settings;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<plat::net::AuthValues, std::function<void(plat::net::VerifyResult)>>> queue;
    std::map<std::pair<std::string, std::string>, CacheEntry> cache;
    std::vector<std::thread> workers;
    bool stopping = false;
    std::atomic<uint64_t> requests{0};
};

}  // namespace sessionserver
