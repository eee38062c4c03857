#pragma once
// A session server for the benchmarks: loopback ports picked by the system,
// a throw-away certificate in `dir`, values sent inline (no backend).
#include <filesystem>
#include <string>

#include "apps/sessionserver/DevCertificate.h"
#include "apps/sessionserver/SessionServer.h"

inline sessionserver::ServerSettings BenchServerSettings(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::string error;
    sessionserver::MakeDevCertificate((dir / "c.pem").string(), (dir / "k.pem").string(), error);
    sessionserver::ServerSettings s;
    s.udpPort = 0;
    s.frontDoorPort = 0;
    s.certificate = (dir / "c.pem").string();
    s.key = (dir / "k.pem").string();
    s.token = "bench";
    s.backendBase = "http://127.0.0.1:9";
    s.allowInlineAuth = true;
    // Every simulated client comes from loopback.
    s.maxConnectionsPerAddress = 1 << 20;
    s.frontDoorClientsPerAddress = 1 << 20;
    return s;
}
