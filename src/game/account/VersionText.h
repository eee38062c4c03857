#pragma once
// The version label: the product name in quotation marks, the version, the
// platform, the maker's name with the year, and an appendix.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace plat {
struct DeviceInfo;
}

namespace game {

class VersionText : public plat::Component {
public:
    int16_t creationYear = 2024;
    std::string appendix;

    static std::string PlatformLabel(const plat::DeviceInfo& device);
    static std::string Label(std::string_view product, std::string_view version, const plat::DeviceInfo& device,
                             int16_t year, std::string_view appendix);

    void OnStart() override;

    static void Describe(auto& t) {
        t.Field("creationYear", &VersionText::creationYear).Field("appendix", &VersionText::appendix);
    }
};

}  // namespace game
