// A datagram from the network as the link reads it at the start of a frame:
// the acknowledgements it would hold. The checksum is stamped first, so the
// commands are what gets mutated, as from a peer that knows the connection.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/net/EnetLink.h"

using namespace plat::net;

namespace {

constexpr uint32_t kConnectId = 0x5EED1234;
constexpr size_t kChecksumAt = 4;

void Stamp(std::vector<uint8_t>& d) {
    std::memcpy(d.data() + kChecksumAt, &kConnectId, 4);
    const std::span<const uint8_t> whole(d);
    const uint32_t sum = EnetChecksum(std::span<const std::span<const uint8_t>>(&whole, 1));
    std::memcpy(d.data() + kChecksumAt, &sum, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> d(data, data + size);
    if (d.size() >= kChecksumAt + 4) Stamp(d);
    AckHoldRules rules;
    rules.sessionId = 1;
    rules.connectId = kConnectId;
    rules.channels = 2;
    rules.maxPacketBytes = 1024;
    rules.roomBytes = 1 << 20;
    std::vector<HeldAck> held;
    const std::vector<uint8_t> before = d;
    if (!HoldReliableAcks(d, rules, held)) {
        if (d != before || !held.empty()) std::abort();  // a refused datagram goes to ENet untouched
        return 0;
    }
    if (held.empty()) std::abort();
    // What ENet then reads asks for no acknowledgement.
    std::vector<HeldAck> again;
    if (HoldReliableAcks(d, rules, again)) std::abort();
    return 0;
}
