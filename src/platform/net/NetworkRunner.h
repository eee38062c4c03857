#pragma once
// One peer in one session: it connects to the session service, joins a
// lobby or starts (joins or creates) a session, loads the session's scene,
// keeps this peer's copy of the players, objects and authority, runs the
// fixed ticks and sends what changed.
//
// Frame steps (the runner hooks into the world's frame):
//   receive  (network phase)  apply arrived messages in order
//   ticks    (network phase)  input, then FixedUpdateNetwork of every object
//   render   (render phase)   proxies' poses, then Render of every behaviour
//   send     (end of frame)   deferred despawns, releases, the outgoing packet
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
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
#include "platform/net/SessionTypes.h"
#include "platform/net/Wire.h"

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
    void SetLocalIdentity(PlayerIdentity identity) { localIdentity = std::move(identity); }

    // ---- lifecycle ----
    Async<StartResult> JoinSessionLobby(std::string lobbyName, AuthValues auth, AppSettings appSettings);
    Async<StartResult> StartGame(StartArgs args);
    // OnShutdown(reason) once. Spawned objects are destroyed without
    // Despawned, scene objects are detached, the scene stays.
    void Shutdown(ShutdownReason reason = ShutdownReason::Ok, bool destroyObject = true);

    // ---- queries ----
    bool IsRunning() const;
    bool IsCloudReady() const { return cloudReady && !IsShutdown(); }
    bool IsConnectedToServer() const;
    bool IsShutdown() const { return state == State::Down; }
    bool IsInSession() const { return state == State::Running; }
    bool IsInLobby() const { return state == State::Lobby; }
    GameMode Mode() const { return mode; }
    const SessionInfo& Session() const { return session; }
    PlayerRef LocalPlayer() const { return localPlayer; }
    std::vector<PlayerRef> ActivePlayers() const;
    bool IsPlayerActive(PlayerRef player) const { return players.count(player) > 0; }
    std::optional<PlayerIdentity> GetPlayerIdentity(PlayerRef player) const;
    // The lowest present player, for "one peer acts" clean-ups.
    PlayerRef MasterPlayer() const;
    int32_t Tick() const { return tick; }
    int TickRate() const { return sessionTickRate; }
    float DeltaTime() const { return 1.0f / static_cast<float>(sessionTickRate); }
    bool IsForward() const { return true; }
    bool IsResimulation() const { return false; }
    // Seconds; the local player only, 0 for anyone else.
    double GetPlayerRtt(PlayerRef player) const;
    const std::vector<SessionInfo>& SessionList() const { return sessionList; }
    uint64_t BytesSent() const;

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
    NetworkObject* FindObject(NetworkId id) const;
    size_t ObjectCount() const { return objects.size(); }
    // Own player only; visible on every peer; cleared on despawn or leave.
    bool SetPlayerObject(PlayerRef player, NetworkObject* obj);
    Ref<NetworkObject> TryGetPlayerObject(PlayerRef player) const;

    // ---- component hooks ----
    void OnCreate() override;
    void OnDestroy() override;

    // ---- used by objects, behaviours and properties ----
    void MarkDirty(NetworkBehaviour& b);
    bool SendRpc(NetworkBehaviour& b, int rpcIndex, const std::vector<uint8_t>& payload, RpcInfo& localInfo);
    void EndRpc() { --rpcDepth; }
    const NetworkInput* TickInputFor(const NetworkObject& obj) const;
    bool RequestStateAuthority(NetworkObject& obj);
    void ReleaseStateAuthority(NetworkObject& obj);
    bool AssignInputAuthority(NetworkObject& obj, PlayerRef player);
    void Forget(NetworkObject& obj);
    void RegisterTransform(NetworkTransform& t);

    // Frame steps, called by the world's network system.
    void CommitStep();
    void ReceiveAndTick();
    void RenderStep();
    void SendStep();

private:
    enum class State { Idle, Connecting, Lobby, Joined, Loading, AwaitSnapshot, Running, Down };
    struct CallbackEntry {
        INetCallbacks* callbacks = nullptr;
        Ref<Component> component;
        bool isComponent = false;
    };
    struct OutItem {
        size_t offset = 0;
        size_t size = 0;
        NetworkId spawnRoot = 0;  // a spawn encoded at the next serialization point
    };

    template <class Fn>
    void Raise(Fn&& fn);
    Async<StartResult> Begin(bool lobby, StartArgs args);
    void Fail(ShutdownReason reason, std::optional<ConnectFailedReason> connectFailed);
    void Complete(StartResult result);
    bool OpenLink();
    // Messages are written straight into the arena: Begin, write, End.
    Writer BeginMessage(Msg kind);
    void EndMessage();
    void Queue(const std::vector<uint8_t>& msg);
    const std::vector<std::pair<NetworkId, NetworkObject*>>& Ordered();
    void SerializePending();
    void EncodeSpawn(NetworkObject& root);
    void EncodeDelta(NetworkBehaviour& b, bool full);
    void SendPoses();
    void Flush();
    void ApplyPendingDespawns();
    void DespawnLocal(NetworkObject& obj, bool raiseHooks);
    void Handle(Msg kind, std::span<const uint8_t> body);
    void OnJoined(Reader& r);
    void OnSnapshot(Reader& r);
    void OnPlayerJoinedMsg(Reader& r);
    void OnPlayerLeftMsg(Reader& r);
    void OnSpawnMsg(Reader& r);
    void OnDeltaMsg(Reader& r);
    void OnPoseMsg(Reader& r);
    void OnRpcMsg(Reader& r);
    void OnAuthorityMsg(Reader& r);
    void StartSceneLoad();
    void AttachSceneObjects();
    void SendSceneReady();
    bool Register(NetworkObject& obj, NetworkId id);
    std::vector<NetworkObject*> CollectGroup(GameObject& root) const;
    void CollectBehaviours(NetworkObject& obj);
    bool ApplyState(NetworkObject& obj, const ObjectState& state);
    void Enter(NetworkObject& obj);
    void SpawnedHooks(NetworkObject& obj);
    NetworkId TakeId();
    void AnnounceJoin(PlayerRef player);
    void RunTicks();
    void Teardown();
    bool Alive() const { return state != State::Down && !IsDead(); }

    bool provideInput = false;
    PlayerIdentity localIdentity;
    PlayerIdentity localIdentityAsSeen;  // as the service established it
    std::vector<CallbackEntry> callbacks;
    State state = State::Idle;
    bool silenced = false;  // no callbacks after OnShutdown
    std::optional<ShutdownReason> deferredFailure;
    GameMode mode = GameMode::Shared;
    StartArgs args;
    bool lobbyStart = false;
    bool connectPending = false;
    bool cloudReady = false;
    bool connected = false;
    int64_t connectStartUs = 0;
    uint64_t lobbyJoinedFrame = 0;
    std::optional<std::vector<SessionInfo>> pendingList;
    std::vector<SessionInfo> sessionList;
    std::optional<Async<StartResult>> pendingResult;
    std::shared_ptr<ILink> link;
    std::shared_ptr<InProcSessionService> privateService;
    std::shared_ptr<SceneLoad> sceneLoad;
    bool sceneLoadQueued = false;

    SessionInfo session;
    std::optional<SceneRef> sessionScene;
    int sessionTickRate = 60;
    PlayerRef localPlayer;
    std::map<PlayerRef, PlayerIdentity> players;
    std::map<PlayerRef, Ref<NetworkObject>> playerObjects;
    std::unordered_map<NetworkId, Ref<NetworkObject>> objects;
    // Objects by id, rebuilt when they change. An object leaves it (Forget)
    // before it is freed.
    std::vector<std::pair<NetworkId, NetworkObject*>> ordered;
    bool orderDirty = true;
    std::vector<std::pair<NetworkId, NetworkObject*>> passOrder;
    int64_t tickUs = 16667;
    std::vector<std::pair<NetworkId, NetworkId>> idBlocks;  // [next, end)
    bool idBlockRequested = false;
    std::vector<Ref<NetworkObject>> pendingDespawns;
    std::vector<Ref<NetworkObject>> pendingReleases;
    std::vector<Ref<NetworkBehaviour>> dirty;
    std::vector<OutItem> stream;
    std::vector<uint8_t> arena;  // the bytes of the queued messages
    std::vector<Ref<NetworkTransform>> transforms;
    std::vector<Ref<NetworkObject>> sceneObjects;
    uint32_t sceneHash = 0;

    size_t messageStart = 0;
    int32_t tick = 0;
    int64_t tickAccumulatorUs = 0;
    NetworkInput tickInput;
    bool tickInputValid = false;
    int rpcDepth = 0;
    std::vector<NetworkId> tickOrder;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> poseBatch;
};

}  // namespace plat::net
