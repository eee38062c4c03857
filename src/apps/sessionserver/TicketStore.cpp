/*
 * Hands out one-use tickets and takes them back. Issue stores who a random ticket is for and when
 * it expires; Redeem removes that entry and checks it. One mutex guards the map; Now and Purge
 * don't lock, so their callers must hold it.
 */
#include "apps/sessionserver/TicketStore.h"

#include <openssl/rand.h>

#include <array>

#include "apps/sessionserver/SteadyClock.h"
#include "platform/net/FrontDoor.h"

namespace sessionserver {

using plat::net::Rejected;
using plat::net::ShutdownReason;
using plat::net::VerifyResult;

namespace {
// An expired ticket is kept this long, so its late use is told as such.
constexpr int64_t kKeepExpiredMs = 5 * 60 * 1000;
}  // namespace

// Widened to 64 bits before multiplying; 30 seconds become 30000 ms.
TicketStore::TicketStore(int lifeSeconds, Clock c) : lifeMs(int64_t{lifeSeconds} * 1000), clock(std::move(c)) {}

// An empty clock means the steady clock.
int64_t TicketStore::Now() const {
    return clock ? clock() : SteadyMs();
}

// Runs only from Issue. A ticket that expired at 30000 goes once the time passes 330000.
void TicketStore::Purge(int64_t nowMs) {
    std::erase_if(tickets, [&](const auto& t) { return t.second.expiresMs + kKeepExpiredMs < nowMs; });
}

std::string TicketStore::Issue(const plat::net::PlayerIdentity& identity, const std::string& region, int worker) {
    std::array<uint8_t, 32> bytes{};
    // On failure the caller gets an empty string and nothing is stored.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
    std::string ticket = plat::net::Base64(bytes);
    std::lock_guard lock(mutex);
    int64_t now = Now();
    Purge(now);
    tickets[ticket] = Entry{identity, region, worker, now + lifeMs};
    return ticket;
}

VerifyResult TicketStore::Redeem(const std::string& ticket, const std::string& region, int worker) {
    std::lock_guard lock(mutex);
    auto it = tickets.find(ticket);
    if (it == tickets.end()) return Rejected(ShutdownReason::CustomAuthenticationFailed);
    Entry e = std::move(it->second);
    tickets.erase(it);  // one use, also when it fails
    // At exactly expiresMs a ticket is still good, as in Outstanding.
    if (Now() > e.expiresMs) return Rejected(ShutdownReason::AuthenticationTicketExpired);
    if (e.region != region) return Rejected(ShutdownReason::InvalidRegion);
    if (e.worker != worker) return Rejected(ShutdownReason::CustomAuthenticationFailed);
    VerifyResult r;
    r.identity = std::move(e.identity);
    return r;
}

size_t TicketStore::Outstanding(int worker) const {
    std::lock_guard lock(mutex);
    const int64_t now = Now();
    size_t n = 0;
    for (auto& [ticket, e] : tickets)
        if (e.worker == worker && e.expiresMs >= now) ++n;
    return n;
}

// Also counts expired tickets not yet purged, which Outstanding leaves out.
size_t TicketStore::Size() const {
    std::lock_guard lock(mutex);
    return tickets.size();
}

}  // namespace sessionserver
