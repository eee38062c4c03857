#pragma once
// The deployment settings the backend components use, one per peer:
// BackendSettings::Get(). Without valid settings nothing is sent and the
// components show the configuration panel instead.
#include <optional>
#include <string>

#include "game/account/DeploymentSettings.h"

namespace game {

struct BackendSettings {
    std::optional<DeploymentSettings> values;
    std::string loadError;

    static BackendSettings& Get();

    // Reads and checks the settings file, then configures this peer's web
    // client and hides the secrets from its log. False with `loadError` set
    // when the file is missing or invalid.
    bool Load(const std::string& path, SaltCosts costs = {});
    bool Use(DeploymentSettings settings, SaltCosts costs = {});
    bool Ready() const { return values.has_value(); }

    // The panel shown instead of a request when the settings are unusable.
    static constexpr const char* kErrorTitle = "Configuration Error";
    static constexpr const char* kErrorMessage = "The game's deployment settings are missing or invalid.";
    static void ShowConfigurationError();
};

}  // namespace game
