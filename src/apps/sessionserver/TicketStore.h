#pragma once
// One-use tickets from the front door to the UDP connection: 32 random
// bytes, bound to a region, the worker that is to take the connection and
// the verified identity, valid for 30 seconds. Shared by the front door's
// thread and the workers.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/net/SessionCore.h"

namespace sessionserver {

class TicketStore {
public:
    using Clock = std::function<int64_t()>;  // milliseconds
    explicit TicketStore(int lifeSeconds = 30, Clock clock = {});

    std::string Issue(const plat::net::PlayerIdentity& identity, const std::string& region, int worker = 0);
    // Unknown or used: CustomAuthenticationFailed; late:
    // AuthenticationTicketExpired; another region: InvalidRegion; shown to
    // another worker: CustomAuthenticationFailed.
    plat::net::VerifyResult Redeem(const std::string& ticket, const std::string& region, int worker = 0);
    size_t Size() const;
    // Tickets for `worker` that are still good and not yet used.
    size_t Outstanding(int worker) const;

private:
    struct Entry {
        plat::net::PlayerIdentity identity;
        std::string region;
        int worker = 0;
        int64_t expiresMs = 0;
    };
    int64_t Now() const;
    void Purge(int64_t nowMs);

    int64_t lifeMs;
    Clock clock;
    mutable std::mutex mutex;
    std::unordered_map<std::string, Entry> tickets;
};

}  // namespace sessionserver
