/*
 * Turns the credentials of a connection into an identity or a rejection by asking the account
 * backend over HTTP. Submit queues a job, a worker thread takes it, and Verify answers from the
 * cache or through Post and IdentityFromUserInfo; the callback then runs on that worker. Verify
 * can also be called directly, from several threads at once. One mutex guards the queue, the cache
 * and the stop flag, and it is released during the request and the callback.
 */
#include "apps/sessionserver/AccountVerifier.h"

#include <curl/curl.h>

#include <memory>

#include "apps/sessionserver/ServerSettings.h"
#include "apps/sessionserver/SteadyClock.h"
#include "game/account/AccountRecordFields.h"
#include "game/account/BackendPaths.h"
#include "game/core/SessionIdentity.h"
#include "platform/core/Format.h"

namespace sessionserver {

using plat::net::AuthValues;
using plat::net::PlayerIdentity;
using plat::net::Rejected;
using plat::net::ShutdownReason;
using plat::net::VerifyResult;

namespace {

// 65536 bytes, counted over the whole reply and not for each piece that arrives.
constexpr size_t kMaxReplyBytes = 64 * 1024;

// Empty fields are kept, because callers find values by position: "a||b" gives "a", "" and "b",
// and an empty text gives one empty field.
std::vector<std::string> SplitBars(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// libcurl may call this several times for one reply. Returning fewer bytes than it was given makes
// the transfer fail, so with 60000 bytes held a piece of 6000 is refused and Post returns false.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    if (body->size() + n > kMaxReplyBytes) return 0;  // ends the transfer
    body->append(data, n);
    return n;
}

// https anywhere, plain http only to a loopback address.
bool AllowedBase(const std::string& base) {
    if (base.rfind("https://", 0) == 0) return true;
    if (base.rfind("http://", 0) != 0) return false;
    std::string rest = base.substr(7);
    std::string host = rest.substr(0, rest.find_first_of("/"));
    // An IPv6 address has colons of its own, so its brackets mark the end: "[::1]:8080" gives
    // "::1". Other hosts are cut at the colon before the port.
    if (!host.empty() && host.front() == '[') host = host.substr(1, host.find(']') - 1);
    else host = host.substr(0, host.find(':'));
    return IsLoopbackHost(host);
}

// A local static is initialised once, even when several verifiers are built at the same time, and
// later calls do nothing.
void InitCurl() {
    static bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

std::string RankOf(const std::string& field) {
    for (const char* special : {"A", "VIP", "PRO", "ART", "$"})
        if (field == special) return field;
    // The division drops the remainder: "12500" gives "12" and "999" gives "0". Text that is not a
    // number also gives "0".
    auto points = plat::ParseInt32(field);
    return std::to_string(points ? *points / 1000 : 0);
}

std::optional<PlayerIdentity> IdentityFromUserInfo(const std::string& reply, const std::string& username) {
    if (reply.find("Success!") == std::string::npos) return std::nullopt;
    namespace at = game::records::userInfo;
    auto fields = SplitBars(reply);
    // The size test has to stand first, since the others index into the fields. The name must
    // match exactly, and any text in the ban field refuses the account.
    if (fields.size() < at::Count || fields[at::Username] != username || !fields[at::Ban].empty()) return std::nullopt;
    const std::string rank = RankOf(fields[at::Rank]);
    return game::MakeIdentity(fields[at::Username], rank, fields[at::IsMod] == "1" || rank == "A", true);
}

AccountVerifier::AccountVerifier(VerifierSettings s) : settings(std::move(s)) {
    InitCurl();
    // At least one worker, even for a setting of zero or less; with none, submitted jobs would
    // never run.
    int n = std::max(1, settings.threads);
    // Started in the constructor's body, when every member is initialised and curl is set up,
    // because a worker uses them at once.
    for (int i = 0; i < n; ++i) workers.emplace_back([this] { Worker(); });
}

AccountVerifier::~AccountVerifier() {
    {
        // The flag is set under the mutex so that a worker between testing its condition and going
        // to sleep cannot miss the wake-up.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Waits for requests still under way, so destruction can take up to the backend time-out.
    for (auto& t : workers) t.join();
}

void AccountVerifier::Submit(AuthValues auth, std::function<void(VerifyResult)> done) {
    {
        std::lock_guard lock(mutex);
        queue.emplace_back(std::move(auth), std::move(done));
    }
    wake.notify_one();
}

void AccountVerifier::Worker() {
    for (;;) {
        std::pair<AuthValues, std::function<void(VerifyResult)>> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            // Stopping goes before the queue: jobs still waiting are dropped and their callbacks
            // are not called.
            if (stopping) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        // Runs without the lock, as Verify takes the same mutex itself and would otherwise block
        // on it; the other workers can also go on meanwhile.
        VerifyResult r = Verify(job.first);
        if (job.second) job.second(std::move(r));
    }
}

VerifyResult AccountVerifier::Verify(const AuthValues& auth) {
    // Must come first: the lines below dereference these values without testing them.
    if (!game::SessionAuthRequirements().IsMetBy(auth)) return Rejected(ShutdownReason::InvalidAuthentication);
    const std::string username = *auth.Get("username");
    const std::string id = *auth.Get("password");
    const std::string gameName = *auth.Get("game_name");
    // Compared before the cache and the network, so a wrong token gets no remembered answer and
    // causes no request.
    if (*auth.Get("token") != settings.token) return Rejected(ShutdownReason::CustomAuthenticationFailed);
    const auto key = std::make_pair(id, username);
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(key);
        if (it != cache.end()) {
            if (it->second.expiresMs > SteadyMs()) return it->second.result;
            cache.erase(it);
        }
    }
    std::string reply;
    // Not stored in the cache, so the next attempt asks the backend again as soon as it can be
    // reached.
    if (!Post(id, gameName, reply)) return Rejected(ShutdownReason::CustomAuthenticationFailed);
    VerifyResult r;
    if (auto identity = IdentityFromUserInfo(reply, username)) r.identity = std::move(*identity);
    else r = Rejected(ShutdownReason::CustomAuthenticationFailed);
    std::lock_guard lock(mutex);
    // Read after the request, so the time spent waiting does not shorten the entry's life.
    const int64_t now = SteadyMs();
    // Clears out everything that has expired, which keeps names that never return from piling up.
    std::erase_if(cache, [&](const auto& e) { return e.second.expiresMs <= now; });
    // Rejections read from a reply are kept as well as identities. With 60 seconds and a clock at
    // 5000 ms the entry ends at 65000; the 64-bit product avoids overflow.
    cache[key] = CacheEntry{r, now + int64_t{settings.cacheSeconds} * 1000};
    return r;
}

bool AccountVerifier::Post(const std::string& id, const std::string& gameName, std::string& reply) {
    if (!AllowedBase(settings.backendBase)) return false;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return false;
    ++requests;
    // Keeps a value from breaking up the form: "a&b" is sent as "a%26b" and stays one field.
    auto escape = [&](const std::string& v) {
        char* e = curl_easy_escape(curl.get(), v.data(), static_cast<int>(v.size()));
        std::string out = e ? e : "";
        curl_free(e);
        return out;
    };
    std::string body = "id=" + escape(id) + "&game_name=" + escape(gameName) + "&token=" + escape(settings.token);
    std::string url = settings.backendBase;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += game::paths::UserInfo;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Time-outs must work without signals here, since several threads use curl at once.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Ignores proxies set in the environment, so the request goes straight to the backend.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // A redirect is not followed, so the address checked by AllowedBase is the one that gets the
    // values; the redirect's own status then counts as a failure.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.timeoutMs));
    // curl keeps only the pointer, so body must stay alive and unchanged until the transfer is
    // done.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    if (curl_easy_perform(c) != CURLE_OK) return false;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A completed transfer with any other status, such as 500, counts as no answer, and Verify
    // does not remember it.
    return status == 200;
}

}  // namespace sessionserver
