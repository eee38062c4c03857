#pragma once
// One peer in one session: it connects to the session service, joins a
// lobby or starts (joins or creates) a session, loads the session's scene,
// keeps this peer's copy of the players, objects and authority, runs the
// fixed ticks and sends what changed. Its parts: the session state machine
// and link (SessionLink), the object table (ObjectTable), the bytes going
// out and coming in (Replicator) and the fixed ticks (TickScheduler); the
// runner applies what arrives to the world and calls the game back.
//
// Frame steps (the runner hooks into the world's frame):
//   receive  (network phase)  apply arrived messages in order
//   ticks    (network phase)  input, then FixedUpdateNetwork of every object
//   render   (render phase)   proxies' poses, then Render of every behaviour
//   send     (end of frame)   deferred despawns, releases, the outgoing packet
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/Link.h"
#include "platform/net/NetworkCallbacks.h"
#include "platform/net/NetworkInput.h"
#include "platform/net/ObjectTable.h"
#include "platform/net/Replicator.h"
#include "platform/net/SessionLink.h"
#include "platform/net/SessionTypes.h"
#include "platform/net/TickScheduler.h"

namespace plat {
class World;
class SceneLoad;
}  // namespace plat

namespace plat::net {

class InProcSessionService;
class NetworkBehaviour;
class NetworkObject;
class NetworkTransform;

// Which session service this world's runners use, held per world
// (world.State<NetworkEnvironment>()). Empty: the first shared start makes
// an in-process service of this world alone, driven by its runners.
struct NetworkEnvironment {
    std::shared_ptr<InProcSessionService> service;
    std::function<std::shared_ptr<ILink>()> openLink;  // another transport; wins over `service`
};

// Loads a session's scene (a single, replacing load). The runner uses the
// one in its start arguments, or loads through the world itself.
class NetworkSceneManager : public Component {
public:
    virtual std::shared_ptr<SceneLoad> LoadSessionScene(const SceneRef& scene);
};

using OnBeforeSpawned = std::function<void(NetworkRunner&, NetworkObject&)>;

class NetworkRunner final : public Component {
public:
    // ---- template values ----
    int tickRate = 60;
    int defaultMaxPlayers = 8;
    std::string appVersion;
    static void Describe(auto& t) {
        t.Field("tickRate", &NetworkRunner::tickRate);
        t.Field("defaultMaxPlayers", &NetworkRunner::defaultMaxPlayers);
        t.Field("appVersion", &NetworkRunner::appVersion);
    }

    NetworkRunner();
    ~NetworkRunner() override;

    // A runner from a template object that carries one.
    static NetworkRunner* Create(World& world, const std::string& templatePath);

    // ---- set-up ----
    // Receivers that are components are dropped once destroyed.
    void AddCallbacks(INetCallbacks* callbacks);
    void RemoveCallbacks(INetCallbacks* callbacks);
    void SetProvideInput(bool provide) { provideInput = provide; }
    bool ProvideInput() const { return provideInput; }
    // What this peer declares about itself to the service.
    void SetLocalIdentity(PlayerIdentity identity) { link.SetLocalIdentity(std::move(identity)); }
    // What a shared start's authentication values must hold; a start
    // without them fails with InvalidAuthentication and sends nothing. The
    // in-process service this runner makes asks the same.
    void SetAuthRequirements(AuthRequirements requirements) { link.SetAuthRequirements(std::move(requirements)); }

    // ---- lifecycle ----
    Async<StartResult> JoinSessionLobby(std::string lobbyName, AuthValues auth, AppSettings appSettings);
    Async<StartResult> StartGame(StartArgs args);
    // OnShutdown(reason) once. Spawned objects are destroyed without
    // Despawned, scene objects are detached, the scene stays.
    void Shutdown(ShutdownReason reason = ShutdownReason::Ok, bool destroyObject = true);

    // ---- queries ----
    bool IsRunning() const { return link.IsRunning(); }
    bool IsCloudReady() const { return link.IsCloudReady() && !IsShutdown(); }
    bool IsConnectedToServer() const { return link.IsConnectedToServer(); }
    bool IsShutdown() const { return link.GetState() == State::Down; }
    bool IsInSession() const { return link.GetState() == State::Running; }
    bool IsInLobby() const { return link.GetState() == State::Lobby; }
    GameMode Mode() const { return link.Mode(); }
    const SessionInfo& Session() const { return link.Session(); }
    PlayerRef LocalPlayer() const { return link.LocalPlayer(); }
    std::vector<PlayerRef> ActivePlayers() const { return link.ActivePlayers(); }
    bool IsPlayerActive(PlayerRef player) const { return link.HasPlayer(player); }
    std::optional<PlayerIdentity> GetPlayerIdentity(PlayerRef player) const { return link.IdentityOf(player); }
    // The lowest present player, for "one peer acts" clean-ups.
    PlayerRef MasterPlayer() const { return link.MasterPlayer(); }
    int32_t Tick() const { return ticks.Tick(); }
    int TickRate() const { return ticks.Rate(); }
    float DeltaTime() const { return 1.0f / static_cast<float>(ticks.Rate()); }
    bool IsForward() const { return true; }
    bool IsResimulation() const { return false; }
    // Seconds; the local player only, 0 for anyone else.
    double GetPlayerRtt(PlayerRef player) const { return link.RttSeconds(player); }
    const std::vector<SessionInfo>& SessionList() const { return link.SessionList(); }
    uint64_t BytesSent() const { return link.BytesSent(); }

    // ---- objects ----
    // Instantiates the template (name + "(Clone)"), enters it into the
    // session with this peer as state authority, calls onBeforeSpawned,
    // then Spawned. The others get it with its state as of the next
    // serialization point.
    NetworkObject* Spawn(const std::string& templatePath, Vector3 position, Quaternion rotation,
                         PlayerRef inputAuthority = PlayerRef::None, const OnBeforeSpawned& onBeforeSpawned = {});
    // Any object, by any peer; repeats and gone objects do nothing.
    void Despawn(NetworkObject* obj);
    // Enters a scene object of the session's scene; idempotent.
    bool Attach(NetworkObject* obj);
    NetworkObject* FindObject(NetworkId id) const { return table.Find(id); }
    size_t ObjectCount() const { return table.Count(); }
    // Own player only; visible on every peer; cleared on despawn or leave.
    bool SetPlayerObject(PlayerRef player, NetworkObject* obj);
    Ref<NetworkObject> TryGetPlayerObject(PlayerRef player) const { return table.PlayerObject(player); }

    // ---- component hooks ----
    void OnCreate() override;
    void OnDestroy() override;

    // ---- used by objects, behaviours and properties ----
    void MarkDirty(NetworkBehaviour& b) { replicator.MarkDirty(b); }
    bool SendRpc(NetworkBehaviour& b, int rpcIndex, const std::vector<uint8_t>& payload, RpcInfo& localInfo);
    void EndRpc() { --rpcDepth; }
    const NetworkInput* TickInputFor(const NetworkObject& obj) const;
    bool RequestStateAuthority(NetworkObject& obj);
    void ReleaseStateAuthority(NetworkObject& obj);
    bool AssignInputAuthority(NetworkObject& obj, PlayerRef player);
    void Forget(NetworkObject& obj);

    // Frame steps, called by the world's network system.
    void CommitStep();
    void ReceiveAndTick();
    void RenderStep();
    void SendStep();

private:
    using State = SessionLink::State;
    struct CallbackEntry {
        INetCallbacks* callbacks = nullptr;
        Ref<Component> component;
        bool isComponent = false;
    };

    template <class Fn>
    void Raise(Fn&& fn);
    Async<StartResult> Begin(bool lobby, StartArgs args);
    void FailIfDeferred();
    void Fail(ShutdownReason reason, std::optional<ConnectFailedReason> connectFailed);
    void Teardown();
    bool Alive() const { return link.GetState() != State::Down && !IsDead(); }
    void SerializePending() { replicator.SerializePending(table, this); }
    void SendReleases();
    void Flush();

    // ---- incoming ----
    void Handle(Msg kind, std::span<const uint8_t> body);
    void HandleSessionMessage(Msg kind, std::span<const uint8_t> body);
    void OnRefused(std::span<const uint8_t> body);
    void OnSessionList(std::span<const uint8_t> body);
    void OnJoined(std::span<const uint8_t> body);
    void OnKick(std::span<const uint8_t> body);
    void OnSnapshot(std::span<const uint8_t> body);
    void ApplySnapshotScene(const SnapshotMsg& snapshot);
    void ApplySnapshotGroup(const SnapshotMsg::Group& group);
    void EnterSnapshot(const SnapshotMsg& snapshot);
    void OnPlayerJoined(std::span<const uint8_t> body);
    void OnPlayerLeft(std::span<const uint8_t> body);
    void OnSpawn(std::span<const uint8_t> body);
    void OnDespawn(std::span<const uint8_t> body);
    void OnDelta(std::span<const uint8_t> body);
    void OnPose(std::span<const uint8_t> body);
    void OnRpc(std::span<const uint8_t> body);
    void OnAuthority(std::span<const uint8_t> body);
    void OnPlayerObject(std::span<const uint8_t> body);
    void AnnounceJoin(PlayerRef player);
    void StateAuthorityChanged(NetworkObject& obj);

    // ---- objects ----
    void ApplyPendingDespawns();
    void DespawnLocal(NetworkObject& obj, bool raiseHooks);
    void Detach(NetworkObject& obj);
    bool Register(NetworkObject& obj, NetworkId id);
    void RegisterSpawned(NetworkObject& obj, NetworkObject& root, NetworkId rootId, const std::string& templatePath);
    std::vector<NetworkObject*> CollectGroup(GameObject& root) const;
    void CollectBehaviours(NetworkObject& obj);
    bool ApplyState(NetworkObject& obj, const ObjectState& state);
    void ApplyPose(NetworkObject& obj, std::span<const uint8_t> poseBytes);
    void Enter(NetworkObject& obj);
    void SpawnedHooks(NetworkObject& obj);
    NetworkId TakeId();
    void RunTicks();
    template <class Hook>
    void RunBehaviours(Hook&& hook);

    // ---- scene ----
    void StartSceneLoad();
    void AttachSceneObjects();
    void SendSceneReady();

    SessionLink link;
    ObjectTable table;
    Replicator replicator;
    TickScheduler ticks;

    bool provideInput = false;
    std::vector<CallbackEntry> callbacks;
    bool silenced = false;  // no callbacks after OnShutdown
    std::shared_ptr<SceneLoad> sceneLoad;
    bool sceneLoadQueued = false;
    uint32_t sceneHash = 0;
    std::vector<std::pair<NetworkId, NetworkObject*>> passOrder;
    DeltaProperties deltaProperties;  // of the delta being applied
    PoseList poses;                   // of the pose message being applied
    int rpcDepth = 0;
};

}  // namespace plat::net
