/*
 * Keeps one peer's deployment settings and puts them to use only after validation. Load reads the
 * file and hands the result to Use, which validates, configures the web client and then stores. A
 * failure on either path leaves values empty and loadError filled, so an earlier good set does not
 * survive a failed reload.
 */
#include "game/account/BackendSettings.h"

#include "game/core/UIStuff.h"
#include "platform/core/World.h"

namespace game {

BackendSettings& BackendSettings::Get() { return plat::PeerState<BackendSettings>(); }

bool BackendSettings::Load(const std::string& path, SaltCosts costs) {
    auto load = LoadDeploymentSettings(path, costs);
    if (!load.settings) {
        values.reset();
        loadError = load.error;
        plat::World::CurrentRef().GetLog().Error("Deployment settings: " + loadError);
        return false;
    }
    return Use(std::move(*load.settings), costs);
}

bool BackendSettings::Use(DeploymentSettings settings, SaltCosts costs) {
    plat::World& world = plat::World::CurrentRef();
    values.reset();
    loadError = ValidateDeploymentSettings(settings, costs);
    // A development build hashes typed names in place of the device, so it
    // may only ever talk to a local backend.
    if (loadError.empty() && world.App().device.isDebugBuild && !settings.BackendIsLoopback())
        loadError = "a development build must use a local backend";
    if (!loadError.empty()) {
        world.GetLog().Error("Deployment settings: " + loadError);
        return false;
    }
    // Has to run before the move below, which takes the strings that this call and Secrets() read.
    plat::web::ApplyWebSettings(world, settings, settings.Secrets());
    values = std::move(settings);
    return true;
}

void BackendSettings::ShowConfigurationError() { UIStuff::ShowError(kErrorTitle, kErrorMessage); }

}  // namespace game
