/*
 * Supplies what the account flows have in common: storing the automatic-login choice and preparing
 * a request.
 */
#include "game/account/StartupContext.h"

#include "game/account/BackendIdentity.h"
#include "game/account/SaveAndLoad.h"

namespace game {

void StartupContext::StoreAutoLogin(bool autoLogin) const {
    // If the device cannot be hashed, an empty id is stored, which the start checks will not match
    // to a real hash.
    if (SaveAndLoad* file = saveAndLoad.Get())
        file->SaveAutoLoginInfo(autoLogin, BackendIdentity::HashedDeviceId().value_or(""));
}

BackendRequest StartupRequest(const Endpoint& endpoint, std::string status) {
    BackendRequest r;
    r.endpoint = endpoint;
    r.status = std::move(status);
    r.vpnHint = true;
    return r;
}

}  // namespace game
