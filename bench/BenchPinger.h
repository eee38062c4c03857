#pragma once
// The networked object of the round-trip benchmarks: a remote call to ping
// answered by a call back to pong, and the types a runner needs to spawn it.
#include <cstdint>

#include "platform/core/Reflection.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkBehaviour.h"

struct Pinger : plat::net::NetworkBehaviour {
    int pongs = 0;
    Pinger() {
        DeclareRpc("RPC_Ping", &Pinger::RPC_Ping);
        DeclareRpc("RPC_Pong", &Pinger::RPC_Pong);
    }
    void RPC_Ping(int32_t n, plat::net::RpcInfo info) {
        if (!info.isLocal) Rpc(&Pinger::RPC_Pong, n);
    }
    void RPC_Pong(int32_t, plat::net::RpcInfo info) {
        if (!info.isLocal) ++pongs;
    }
};

// The network types and the pinger.
inline plat::TypeRegistry& PingerTypes() {
    static plat::TypeRegistry* types = [] {
        auto* t = new plat::TypeRegistry();
        plat::net::RegisterNetTypes(*t);
        t->Register<Pinger>("Pinger");
        return t;
    }();
    return *types;
}
