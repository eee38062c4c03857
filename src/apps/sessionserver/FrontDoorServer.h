#pragma once
// The front door's server side: a TLS listener on its own thread (a poll
// loop, no thread per client). Each connection sends one auth request; the
// front door checks the protocol, application, region and capacity, has the
// account verifier check the values, and answers with a ticket and the
// region's UDP address, or with the reason for refusing. A connection that
// has not delivered its whole request within a few seconds is dropped, and
// one address may hold only a few connections at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/sessionserver/AccountVerifier.h"
#include "apps/sessionserver/TicketStore.h"
#include "platform/net/FrontDoor.h"

namespace sessionserver {

struct FrontDoorSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::string certificate, key;
    std::string appName, appVersion;
    std::map<std::string, std::string> regionAddresses;  // code -> "host:port"
    size_t maxConnections = 10000;
    int idleTimeoutMs = 5'000;  // from the connection to the whole request
    size_t maxClientsPerAddress = 8;
    // Where a verified player goes: a ticket and the address of the host
    // that is to take the connection, or a refusal. Runs on the verifier's
    // threads, so it may ask another process. Unset: a ticket for this
    // process and the region's address.
    std::function<plat::net::FrontDoorReply(const std::string& region, const std::string& session,
                                            const plat::net::PlayerIdentity& identity)>
        admit;
    // A request that is not a client's (another server process asking):
    // the answer, or nullopt to read it as a client's request.
    std::function<std::optional<std::string>(std::string_view request)> serviceRequest;
};

class FrontDoorServer {
public:
    using Log = std::function<void(const std::string&)>;
    FrontDoorServer(FrontDoorSettings settings, AccountVerifier& verifier, TicketStore& tickets,
                    std::function<size_t()> openConnections, Log log);
    ~FrontDoorServer();
    FrontDoorServer(const FrontDoorServer&) = delete;
    FrontDoorServer& operator=(const FrontDoorServer&) = delete;

    bool Start(std::string& error);
    void Stop();
    uint16_t Port() const { return boundPort; }
    uint64_t Answered() const { return answered; }

private:
    struct Client;
    void Loop();
    void Wake();
    void Step(Client& c);
    void Answer(Client& c, const plat::net::FrontDoorReply& reply);
    void AnswerText(Client& c, const std::string& text);
    plat::net::FrontDoorReply Admit(const std::string& region, const std::string& session,
                                    const plat::net::VerifyResult& result);
    void Decide(Client& c, const plat::net::FrontDoorRequest& request);

    FrontDoorSettings settings;
    AccountVerifier& verifier;
    TicketStore& tickets;
    std::function<size_t()> openConnections;
    Log log;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    int wakeFd = -1;
    uint16_t boundPort = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::atomic<uint64_t> answered{0};
    std::vector<std::unique_ptr<Client>> clients;
    // Verifier results for clients, posted from the verifier's threads.
    std::mutex doneMutex;
    std::vector<std::pair<uint64_t, plat::net::FrontDoorReply>> done;
    uint64_t nextClient = 1;
};

// A server TLS context from PEM files; null with `error` set.
SSL_CTX* MakeServerTlsContext(const std::string& certificate, const std::string& key, std::string& error);

}  // namespace sessionserver
