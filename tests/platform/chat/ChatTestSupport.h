/*
 * Runs a chat server and its clients in the test's own process, joined by TLS on loopback. A
 * fixture makes a certificate and data folder, starts the server on a port, and hands that port
 * and certificate to each peer. Peers do nothing by themselves: their clients move on when the
 * test calls Service, mostly through the polling helpers, and whatever arrives is appended to
 * plain vectors the test can read. Start must come before Connect, since the port is read from the
 * running server.
 */
#pragma once
// A chat server on loopback over TLS with a certificate made for the test,
// and peers that record what their client raises. Waiting is for sockets
// only, bounded, never for game time.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/chat/ChatServer.h"

namespace chattest {

using namespace plat::chat;

// The service's channels as the game has them.
inline ChatServiceSettings GameChannels() {
    ChatServiceSettings s;
    s.channels = {"Global", "Level-4-Terminal"};
    s.defaultChannel = "Global";
    return s;
}

// A self-signed certificate for 127.0.0.1 (EC P-256).
inline void MakeCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* c = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    // Valid from a minute ago until an hour ahead, so a handshake made right after this falls
    // inside the window.
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(c, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
    // An IP address is matched against the IP entries of the alternative name, not against CN, so
    // both forms are listed. CA:TRUE lets the same file act as the trust root that peers get as
    // caFile.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_add_ext(c, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers every field and extension set above, so signing has to be the last
    // change to the certificate.
    X509_sign(c, key, EVP_sha256());
    FILE* k = std::fopen(keyPath.c_str(), "wb");
    // No cipher is given, so the key is written in plain PEM and can be loaded without a
    // passphrase.
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
    FILE* f = std::fopen(certPath.c_str(), "wb");
    PEM_write_X509(f, c);
    std::fclose(f);
    X509_free(c);
    EVP_PKEY_free(key);
}

inline std::string TempDir(const std::string& name) {
    // The process id keeps parallel test runs apart, and the clock count separates several folders
    // made by one process.
    auto dir = std::filesystem::temp_directory_path() /
               ("vayle-chat-" + name + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Calls `step` until `done` holds or five seconds pass.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step) {
    // The condition is tested before the first step, so one that already holds returns true
    // without servicing anything. The deadline is checked only between steps, so a slow step can
    // overrun it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One user's client and what it has seen.
struct Peer {
    double clock = 0;  // the client's retry clock, moved by the test
    std::unique_ptr<ChatClient> client;
    std::vector<std::string> joined;
    std::vector<ChatMessage> chats;
    std::vector<WhisperMessage> whispers;
    std::vector<plat::Subscription> events;
    std::string displayId;
    int infos = 0;

    // The handlers capture this, so a Peer must stay at one address for its whole life. They are
    // all in place before Connect, so nothing the connection raises is missed.
    Peer(uint16_t port, const std::string& caFile, const std::string& userId, const std::string& name,
         AccountProof proof = {}) {
        TlsTransportOptions t;
        t.port = port;
        t.caFile = caFile;
        ChatClientOptions o;
        // Reads the member at each call: time stands still for the client until the test changes
        // clock.
        o.clock = [this] { return clock; };
        client = std::make_unique<ChatClient>(MakeTlsTransport(t), o);
        client->SetCredentials("Vayle", "public-app-id", userId);
        client->SetAccountProof(std::move(proof));
        client->SetUserName(name);
        events.push_back(client->OnChannelJoined.Subscribe(
            [this](const ChannelInfo& c, bool, bool) { joined.push_back(c.name); }));
        client->Subscribe<ChatMessage>([this](const ChatMessage& m) { chats.push_back(m); });
        client->Subscribe<WhisperMessage>([this](const WhisperMessage& m) { whispers.push_back(m); });
        events.push_back(client->OnChannelInfo.Subscribe([this](const ChannelInfo&) { ++infos; }));
        client->Subscribe<Welcome>([this](const Welcome& w) { displayId = w.displayId; });
        client->Connect();
    }
};

// A server with its own certificate and data folder; peers over TLS.
struct ChatFixture {
    std::string dir = TempDir("server");
    std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    // The server is built with this verifier, so it is declared first and destroyed after the
    // server.
    NameVerifier verifier;
    std::unique_ptr<ChatServer> server;
    std::vector<std::unique_ptr<Peer>> peers;

    ChatFixture() { MakeCertificate(cert, key); }
    ~ChatFixture() {
        // Clients close first, then the server stops, and only then is the folder holding its data
        // removed.
        peers.clear();
        if (server) server->Stop();
        std::filesystem::remove_all(dir);
    }

    void Start(uint16_t port = 0) {
        ChatServerOptions o;
        // Port 0 lets the system pick a free port, which Connect reads back through Port().
        o.port = port;
        o.certificate = cert;
        o.key = key;
        ChatServiceSettings s;
        s.appName = "Vayle";
        s.appSecret = "public-app-id";
        s.dataDir = dir;
        s.channels = {"Global", "Level-4-Terminal"};
        s.defaultChannel = "Global";
        s.namePrefixes = {"[<color=red>ADMIN</color>] "};
        server = std::make_unique<ChatServer>(o, s, verifier);
        std::string error;
        // Throwing ends the test with the server's own message instead of letting later waits time
        // out.
        if (!server->Start(error)) throw std::runtime_error(error);
    }

    // The reference stays valid as more peers are added, because the vector holds pointers. The
    // connection may still be under way on return, so wait with Until.
    Peer& Connect(const std::string& userId, const std::string& name, AccountProof proof = {}) {
        peers.push_back(std::make_unique<Peer>(server->Port(), cert, userId, name, std::move(proof)));
        return *peers.back();
    }

    void ServiceAll() {
        for (auto& p : peers) p->client->Service();
    }
    bool Until(const std::function<bool()>& done) {
        return WaitUntil(done, [this] { ServiceAll(); });
    }
    // The server answers in order: once the answer to a channel-info
    // request is back, everything it sent this peer before is too.
    bool Barrier(Peer& p) {
        // Counting from the present value lets Barrier be used repeatedly: with infos at 2, the
        // wait ends at 3. False means the time ran out.
        const int before = p.infos;
        p.client->RequestChannelInfo("Global");
        return Until([&] { return p.infos > before; });
    }
    // Parses one JSON value per line. If the file does not exist yet, the loop never runs and the
    // list is empty.
    std::vector<Json> Reports() const {
        std::vector<Json> out;
        std::ifstream in(dir + "/chat-reports.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
};

}  // namespace chattest
