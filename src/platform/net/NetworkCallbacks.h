#pragma once
// What a runner tells its callback receivers. Every callback has an empty
// default; the ones marked "never raised" exist for receivers written
// against the full list.
#include <vector>

#include "platform/net/NetworkInput.h"
#include "platform/net/SessionTypes.h"

namespace plat::net {

class NetworkRunner;
class NetworkObject;

class INetCallbacks {
public:
    virtual ~INetCallbacks() = default;
    virtual void OnPlayerJoined(NetworkRunner& /*runner*/, PlayerRef /*player*/) {}
    virtual void OnPlayerLeft(NetworkRunner& /*runner*/, PlayerRef /*player*/) {}
    // Once a tick, before the behaviours' ticks, while input is provided.
    virtual void OnInput(NetworkRunner& /*runner*/, NetworkInput& /*input*/) {}
    virtual void OnInputMissing(NetworkRunner& /*runner*/, PlayerRef /*player*/, NetworkInput& /*input*/) {}
    virtual void OnShutdown(NetworkRunner& /*runner*/, ShutdownReason /*reason*/) {}
    virtual void OnConnectedToServer(NetworkRunner& /*runner*/) {}
    virtual void OnDisconnectedFromServer(NetworkRunner& /*runner*/, ShutdownReason /*reason*/) {}
    virtual void OnConnectRequest(NetworkRunner& /*runner*/) {}
    virtual void OnConnectFailed(NetworkRunner& /*runner*/, ConnectFailedReason /*reason*/) {}
    virtual void OnSessionListUpdated(NetworkRunner& /*runner*/, const std::vector<SessionInfo>& /*sessions*/) {}
    virtual void OnCustomAuthenticationResponse(NetworkRunner& /*runner*/) {}
    virtual void OnSceneLoadStart(NetworkRunner& /*runner*/) {}
    virtual void OnSceneLoadDone(NetworkRunner& /*runner*/) {}
    // Never raised.
    virtual void OnUserSimulationMessage(NetworkRunner& /*runner*/) {}
    virtual void OnHostMigration(NetworkRunner& /*runner*/) {}
    virtual void OnReliableDataReceived(NetworkRunner& /*runner*/, PlayerRef /*player*/) {}
    virtual void OnReliableDataProgress(NetworkRunner& /*runner*/, PlayerRef /*player*/, float /*progress*/) {}
    virtual void OnObjectEnterAOI(NetworkRunner& /*runner*/, NetworkObject& /*obj*/, PlayerRef /*player*/) {}
    virtual void OnObjectExitAOI(NetworkRunner& /*runner*/, NetworkObject& /*obj*/, PlayerRef /*player*/) {}
};

}  // namespace plat::net
