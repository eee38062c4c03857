#include "game/account/BackendSettings.h"

#include "game/core/UIStuff.h"
#include "platform/core/World.h"
#include "platform/web/HttpClient.h"

namespace game {

BackendSettings& BackendSettings::Get() { return plat::PeerState<BackendSettings>(); }

bool BackendSettings::Load(const std::string& path, plat::web::SaltCosts costs) {
    auto load = plat::web::LoadDeploymentSettings(path, costs);
    if (!load.settings) {
        values.reset();
        loadError = load.error;
        plat::World::CurrentRef().GetLog().Error("Deployment settings: " + loadError);
        return false;
    }
    return Use(std::move(*load.settings), costs);
}

bool BackendSettings::Use(plat::web::DeploymentSettings settings, plat::web::SaltCosts costs) {
    plat::World& world = plat::World::CurrentRef();
    values.reset();
    loadError = plat::web::ValidateDeploymentSettings(settings, costs);
    // A development build hashes typed names in place of the device, so it
    // may only ever talk to a local backend.
    if (loadError.empty() && world.App().device.isDebugBuild && !settings.BackendIsLoopback())
        loadError = "a development build must use a local backend";
    if (!loadError.empty()) {
        world.GetLog().Error("Deployment settings: " + loadError);
        return false;
    }
    for (const auto& secret : settings.Secrets()) world.GetLog().AddSecret(secret);
    plat::web::HttpClientOptions options = world.State<plat::web::HttpClient>().Options();
    options.connectTimeoutS = settings.connectTimeoutS;
    options.stallTimeoutS = settings.stallTimeoutS;
    options.totalTimeoutS = settings.totalTimeoutS;
    options.imageTimeoutS = settings.imageTimeoutS;
    options.userAgent = settings.userAgent;
    world.State<plat::web::HttpClient>().Configure(std::move(options));
    values = std::move(settings);
    return true;
}

void BackendSettings::ShowConfigurationError() { UIStuff::ShowError(kErrorTitle, kErrorMessage); }

}  // namespace game
