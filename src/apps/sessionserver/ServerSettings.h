#pragma once
// The session server's settings, from a JSON file kept outside the source
// tree: where it listens, its certificate, the regions it serves and the
// UDP address each region's clients are sent to, the application it serves,
// the backend that verifies accounts and the limits.
//
// The shared token may come from a deployment file ("deployment": the
// client's deployment settings, for "token", "backendBase" and "gameName"),
// so a development machine keeps one copy of it. It is never logged.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/net/EnetLink.h"
#include "platform/net/SessionCore.h"

namespace sessionserver {

// The core's limits with a connection capacity that sizes the UDP host.
inline plat::net::CoreConfig DefaultLimits() {
    plat::net::CoreConfig c;
    c.maxConnections = 1024;
    return c;
}

struct ServerSettings {
    std::string udpHost = "127.0.0.1";
    uint16_t udpPort = 27016;          // 0: any free port (tests)
    std::string frontDoorHost = "127.0.0.1";
    uint16_t frontDoorPort = 27015;    // 0: any free port (tests)
    std::string certificate, key;      // PEM files of the front door
    // Region code -> "host:port" its clients connect to; an empty address
    // means this process's own UDP address.
    std::map<std::string, std::string> regions{{"eu", ""}};
    std::string appName;               // empty accepts any
    std::string appVersion;            // empty accepts any
    std::string token;                 // the deployment's shared token
    std::string backendBase;           // https, or http to a loopback address
    std::string backendCaFile;         // trusted certificates for an https backend; empty: the system's
    int backendTimeoutMs = 10'000;
    int verifierThreads = 4;
    int tickRate = 60;
    // Only a server bound to loopback honours it: a Hello may carry the
    // values itself, which are then accepted unverified (transport tests).
    bool allowInlineAuth = false;
    plat::net::CoreConfig limits = DefaultLimits();  // the limit fields only
    // Connections one address may hold at once, over UDP and at the front
    // door; more are turned away.
    int maxConnectionsPerAddress = 16;
    int frontDoorClientsPerAddress = 8;
    // The time a front-door client has from its connection to its whole
    // request.
    int frontDoorRequestTimeoutMs = 5'000;
    uint32_t timeoutMinMs = plat::net::kEnetTimeoutMinMs;
    uint32_t timeoutMaxMs = plat::net::kEnetTimeoutMaxMs;
    // Worker threads, each with an ENet host of its own on the UDP port plus
    // its number. A settings file without "workers" takes one a core.
    int workers = 1;
    // The front doors ("host:port") of the other server processes of the
    // same regions, which this front door may hand sessions to; they trust
    // each other by the deployment's token. The certificates that sign their
    // front doors (empty: this server's own certificate file).
    std::vector<std::string> peers;
    std::string peerCaFile;
    int peerStatusMs = 500;    // how often each is asked for its sessions and load
    int peerTimeoutMs = 3'000;
};

// The workers a settings file without "workers" gets: one a core, at most 8.
int DefaultWorkers();

// Reads the file; false with `error` set when it is missing or malformed.
bool LoadServerSettings(const std::string& path, ServerSettings& out, std::string& error);
bool IsLoopbackHost(const std::string& host);

}  // namespace sessionserver
