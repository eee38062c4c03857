// The session wire from a hostile peer: the bytes as one packet to a session
// core in which the sender and another player share a session, and as the
// body of every message the runner decodes.
#include <cstdint>
#include <memory>

#include "platform/net/Link.h"
#include "platform/net/Replicator.h"
#include "platform/net/SessionCore.h"

using namespace plat::net;

namespace {

std::vector<uint8_t> Message(Msg kind, const std::function<void(Writer&)>& body) {
    std::vector<uint8_t> m{static_cast<uint8_t>(kind)};
    Writer w(m);
    body(w);
    return m;
}

void Deliver(SessionCore& core, ConnId from, const std::vector<uint8_t>& message) {
    std::vector<uint8_t> packet;
    AppendMessage(packet, message);
    core.Receive(from, packet);
}

// Two players in session "Room", each past its scene report; the first holds
// a spawned object.
std::unique_ptr<SessionCore> SharedSession() {
    CoreConfig config;
    config.requireAuth = false;
    auto core = std::make_unique<SessionCore>(config);
    for (ConnId c : {1u, 2u}) {
        core->Connect(c);
        ConnectRequest hello;
        hello.region = "eu";
        hello.identity.userName = "player" + std::to_string(c);
        Deliver(*core, c, EncodeHello(hello));
        Deliver(*core, c, Message(Msg::Start, [](Writer& w) {
                    w.Str("Room");
                    w.Bool(true);
                    w.I32(8);
                    w.Str("TheLobby");
                    w.U8(0);
                    w.U32(60);
                }));
        Deliver(*core, c, Message(Msg::SceneReady, [](Writer& w) {
                    w.U32(7);
                    w.VarU(0);
                }));
    }
    core->TakeOutput();
    return core;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    static std::unique_ptr<SessionCore> core;
    static int uses = 0;
    if (!core || ++uses % 256 == 0) core = SharedSession();
    core->Receive(1, bytes);
    core->Advance(uses * 1000);
    core->TakeOutput();
    core->TakeClosed();

    // Every decoder of the runner, on the bytes as a message body.
    Replicator::DecodeReason(bytes);
    Replicator::DecodeSessionList(bytes);
    Replicator::DecodeJoined(bytes);
    Replicator::DecodeIdBlock(bytes);
    Replicator::DecodeSnapshot(bytes);
    Replicator::DecodePlayerJoined(bytes);
    Replicator::DecodePlayerLeft(bytes);
    Replicator::DecodeSpawn(bytes);
    Replicator::DecodeDespawn(bytes);
    DeltaProperties properties;
    Replicator::DecodeDelta(bytes, properties);
    PoseList poses;
    Replicator::DecodePose(bytes, poses);
    Replicator::DecodeRpc(bytes);
    Replicator::DecodeAuthority(bytes);
    Replicator::DecodePlayerObject(bytes);
    ForEachMessage(bytes, [](Msg, std::span<const uint8_t>) {});
    return 0;
}
