/*
 * Joins the device information with this component's year and appendix into one line and puts it
 * on the Text of the same object, once, at start. Values changed after that do not reach the
 * label.
 */
#include "game/account/VersionText.h"

#include "game/core/UIStuff.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace game {

std::string VersionText::PlatformLabel(const plat::DeviceInfo& device) {
    // The flags are tested before the platform name, so an editor that reports "WindowsPlayer"
    // still reads "Editor Build ". Each label ends in a space because Label appends the next part
    // directly.
    if (device.isEditor) return "Editor Build ";
    if (device.isAndroid) return "Android Build ";
    if (device.isWebBuild) return "WebGL Build ";
    if (device.platform == "WindowsPlayer") return "Windows Build ";
    if (device.platform == "LinuxPlayer") return "Linux Build ";
    if (device.platform == "OSXPlayer") return "Mac Build ";
    return "Editor Build ";
}

std::string VersionText::Label(std::string_view product, std::string_view version, const plat::DeviceInfo& device,
                               int16_t year, std::string_view appendix) {
    return "\"" + std::string(product) + "\" - v" + std::string(version) + " - " + PlatformLabel(device) +
           "- Tolvane " + std::to_string(year) + std::string(appendix);
}

void VersionText::OnStart() {
    const plat::DeviceInfo& device = App().device;
    if (auto* label = GetComponent<plat::ui::Text>())
        label->SetText(Label(device.productName, device.version, device, creationYear, appendix));
}

}  // namespace game
