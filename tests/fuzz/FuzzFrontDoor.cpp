// The front door's frames, requests and replies as a hostile peer sends them.
#include <cstdint>
#include <string_view>

#include "platform/net/FrontDoor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    plat::net::CompleteFrameLength(bytes);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto request = plat::net::DecodeRequest(text)) (void)plat::net::EncodeRequest(*request);
    if (auto reply = plat::net::DecodeReply(text)) (void)plat::net::EncodeReply(*reply);
    plat::net::ReasonNamed(text);
    return 0;
}
