// Downloaded images: the web client's decoder with its size bound.
#include <cstdint>
#include <span>

#include "platform/web/HttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::web::DecodedImage image;
    plat::web::DecodeImage(std::span<const uint8_t>(data, size), 1024, image);
    return 0;
}
