#pragma once
// Marks an object shared with the other peers of a session: its id, who
// holds its state authority (whose writes are shared) and its input
// authority (the player it belongs to). The behaviours under it, up to the
// next NetworkObject, are its networked behaviours.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/net/SessionTypes.h"

namespace plat::net {

class NetworkBehaviour;
class NetworkRunner;
class NetworkTransform;

class NetworkObject final : public Component {
public:
    NetworkId Id() const { return id; }
    // In a session on this peer (spawned, or a scene object once attached).
    bool IsValid() const;
    bool IsSceneObject() const { return sceneObject; }
    NetworkRunner* Runner() const;

    PlayerRef StateAuthority() const { return IsValid() ? stateAuthority : PlayerRef::None; }
    PlayerRef InputAuthority() const { return IsValid() ? inputAuthority : PlayerRef::None; }
    bool HasStateAuthority() const {
        return entered && stateAuthority.IsRealPlayer() && stateAuthority == LocalPlayerOfRunner();
    }
    bool HasInputAuthority() const {
        return entered && inputAuthority.IsRealPlayer() && inputAuthority == LocalPlayerOfRunner();
    }
    bool IsProxy() const { return IsValid() && !HasStateAuthority() && !HasInputAuthority(); }
    bool IsInSimulation() const { return HasStateAuthority(); }

    // Always granted, in the order the service receives the requests; a
    // second request while one is pending, or one while held, does nothing.
    // Takes effect when the grant arrives.
    bool RequestStateAuthority();
    // Leaves no state authority, at the end of this frame; writes until then
    // are still shared.
    void ReleaseStateAuthority();
    // With state authority or a pending request; the service applies it iff
    // this peer holds state authority when it gets there.
    bool AssignInputAuthority(PlayerRef player);
    bool IsStateAuthorityRequested() const { return requestPending; }

    const std::vector<Ref<NetworkBehaviour>>& Behaviours() const { return behaviours; }
    const std::string& TemplatePath() const { return templatePath; }

    void OnDestroy() override;
    ~NetworkObject() override;

private:
    friend class NetworkRunner;
    friend class NetworkBehaviour;
    friend class ObjectTable;
    friend class Replicator;
    PlayerRef LocalPlayerOfRunner() const;
    Ref<NetworkRunner> runner;
    // While entered the runner is alive: it detaches every object before it goes.
    NetworkRunner* runnerPtr = nullptr;
    Ref<NetworkTransform> netTransform;
    NetworkId id = 0;
    PlayerRef stateAuthority;
    PlayerRef inputAuthority;
    bool attached = false;  // known to the runner (scene objects before entry too)
    bool entered = false;
    bool sceneObject = false;
    bool requestPending = false;
    bool releasePending = false;
    bool despawnPending = false;
    bool spawnUnsent = false;
    std::string templatePath;
    NetworkId groupRoot = 0;
    std::vector<Ref<NetworkBehaviour>> behaviours;
    // The same behaviours for the frame loops; a destroyed one leaves a null.
    std::vector<NetworkBehaviour*> live;
    std::vector<Ref<NetworkObject>> group;  // on a spawn root: itself and its nested objects
};

}  // namespace plat::net
