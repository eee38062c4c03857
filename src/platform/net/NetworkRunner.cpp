/*
 * Drives one peer's part in a network session from the phases of the world's frame: finish a scene
 * load, receive packets and run ticks, render, then send. A start travels from Begin through
 * OnJoined, StartSceneLoad, AttachSceneObjects and SendSceneReady to OnSnapshot, after which the
 * runner is in the session and ticks run. The link carries connection and player state, the table
 * maps network ids to objects, and the replicator collects outgoing messages until Flush. Hooks
 * and callbacks run user code that may shut the runner down, so the steps test Alive() or the
 * state again after calling them.
 */
#include "platform/net/NetworkRunner.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkTransform.h"

namespace plat::net {

namespace {

// Bound on rpcDepth, the one counter that SendRpc and OnRpc share, so calls that trigger further
// calls end instead of recursing without limit.
constexpr int kMaxRpcDepth = 16;

// The world's one hook into the frame for all of its runners.
class NetSystem final : public WorldSystem {
public:
    // Registers with the world here and unregisters in the destructor, so the world must outlive
    // this system.
    explicit NetSystem(World& w) : world(w) {
        order = -1000;  // the network's render step comes first
        world.AddSystem(this);
    }
    ~NetSystem() override { world.RemoveSystem(this); }

    // Held through a Ref, so a runner that has ended reads as null in Each instead of dangling.
    void Add(NetworkRunner& r) { runners.emplace_back(&r); }

    void OnCommitPhase() override { Each(&NetworkRunner::CommitStep); }
    void OnNetworkPhase() override { Each(&NetworkRunner::ReceiveAndTick); }
    void OnRenderPhase() override { Each(&NetworkRunner::RenderStep); }
    void OnEndOfFrame() override { Each(&NetworkRunner::SendStep); }

private:
    // Calls one step on the runners that are still there. A runner created during the step joins
    // the live list but not the copy, so its first step comes with a later phase. Ended runners
    // are erased from the live list after the loop, when nothing iterates over it.
    void Each(void (NetworkRunner::*step)()) {
        auto snapshot = runners;  // a step may make or end runners
        for (auto& r : snapshot)
            if (NetworkRunner* p = r.Get()) (p->*step)();
        std::erase_if(runners, [](const Ref<NetworkRunner>& r) { return !r; });
    }

    World& world;
    std::vector<Ref<NetworkRunner>> runners;
};

// Unscaled frame time in whole microseconds, so the world's time scale does not change the tick
// pace. Rounding to nearest turns 0.0166667 s into 16667, where truncation could lose a
// microsecond per frame.
int64_t FrameDeltaUs(World& world) {
    return static_cast<int64_t>(std::llround(static_cast<double>(world.GetTime().UnscaledDeltaTime()) * 1e6));
}

// Narrows a shutdown reason to what OnConnectFailed can report; reasons without a counterpart
// there become Other.
ConnectFailedReason ConnectFailureOf(ShutdownReason reason) {
    switch (reason) {
        case ShutdownReason::CloudTimeout: return ConnectFailedReason::Timeout;
        case ShutdownReason::MaxConcurrentUsers: return ConnectFailedReason::ServerFull;
        default: return ConnectFailedReason::Other;
    }
}

// A scene is named by an index or by text. The view passed on points into the caller's scene,
// which must stay alive during the call.
std::shared_ptr<SceneLoad> LoadSceneRef(World& world, const SceneRef& scene) {
    if (auto* i = std::get_if<int>(&scene)) return world.LoadScene(*i);
    return world.LoadScene(std::string_view(std::get<std::string>(scene)));
}

// Depth-first walk over a subtree, inactive and hidden objects included.
template <class Fn>
void Walk(GameObject& obj, Fn&& fn) {
    // A dead object cuts off its whole subtree. The parent is visited before its children, and
    // callers pair network ids with objects by this order, so changing it would break the match
    // between peers. Functions passed in only collect or register; destroying and reparenting wait
    // until the walk is over.
    if (obj.IsDead()) return;
    fn(obj);
    for (Transform* child : obj.transform.Children()) Walk(*child->gameObject, fn);
}

}  // namespace

// The default loading, the same as StartSceneLoad uses when no scene manager is set.
std::shared_ptr<SceneLoad> NetworkSceneManager::LoadSessionScene(const SceneRef& scene) {
    return LoadSceneRef(GetWorld(), scene);
}

// ---------------------------------------------------------------------------
// Set-up

NetworkRunner::NetworkRunner() = default;
NetworkRunner::~NetworkRunner() = default;

// Returns null if the template cannot be made or carries no runner; in the second case the new
// object is destroyed again, so nothing is left behind in the world.
NetworkRunner* NetworkRunner::Create(World& world, const std::string& templatePath) {
    GameObject* obj = world.Instantiate(templatePath);
    if (!obj) return nullptr;
    auto* runner = obj->GetComponent<NetworkRunner>();
    if (!runner) {
        world.GetLog().Error("Network: the template " + templatePath + " carries no NetworkRunner");
        world.Destroy(obj);
    }
    return runner;
}

void NetworkRunner::OnCreate() { GetWorld().State<NetSystem>().Add(*this); }

// Passes false because the object is already on its way out. If the runner was shut down before,
// this does nothing.
void NetworkRunner::OnDestroy() { Shutdown(ShutdownReason::Ok, false); }

// Null and repeated listeners are ignored, so a listener hears each event once. One that is a
// Component is also tracked by a Ref; any other must be taken out with RemoveCallbacks before it
// is deleted, as only its raw pointer is kept.
void NetworkRunner::AddCallbacks(INetCallbacks* cb) {
    if (!cb) return;
    for (auto& e : callbacks)
        if (e.callbacks == cb) return;
    CallbackEntry e;
    e.callbacks = cb;
    if (auto* c = dynamic_cast<Component*>(cb)) {
        e.component.Reset(c);
        e.isComponent = true;
    }
    callbacks.push_back(e);
}

void NetworkRunner::RemoveCallbacks(INetCallbacks* cb) {
    std::erase_if(callbacks, [cb](const CallbackEntry& e) { return e.callbacks == cb; });
}

// Calls fn on each listener in the order they were added. It loops over a copy, so a listener may
// add or remove others: one removed meanwhile is skipped by the search in the live list, and one
// added waits for the next event.
template <class Fn>
void NetworkRunner::Raise(Fn&& fn) {
    if (silenced) return;
    auto snapshot = callbacks;
    for (auto& e : snapshot) {
        // A component destroyed without being removed leaves a stale raw pointer in the entry; the
        // Ref shows it and the entry is passed over.
        if (e.isComponent && !e.component) continue;
        bool still = std::any_of(callbacks.begin(), callbacks.end(),
                                 [&](const CallbackEntry& c) { return c.callbacks == e.callbacks; });
        if (still) fn(*e.callbacks);
        // The listener just called may have shut the runner down, and nothing may follow
        // OnShutdown.
        if (silenced) return;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

Async<StartResult> NetworkRunner::JoinSessionLobby(std::string lobbyName, AuthValues auth, AppSettings appSettings) {
    // Joining a lobby is a start with the lobby flag set. Shared is also the mode in which
    // OnConnectRequest and OnCustomAuthenticationResponse are raised.
    StartArgs a;
    a.mode = GameMode::Shared;
    a.customLobbyName = std::move(lobbyName);
    a.auth = std::move(auth);
    a.appSettings = std::move(appSettings);
    return Begin(true, std::move(a));
}

Async<StartResult> NetworkRunner::StartGame(StartArgs a) { return Begin(false, std::move(a)); }

// Common path of both starts. If the link turns the start down, no message is written and the
// result goes back as the link left it. Otherwise the request waits in the replicator until Flush,
// and the result is completed later, by OnJoined for a game or by Fail and Shutdown when things go
// wrong.
Async<StartResult> NetworkRunner::Begin(bool lobby, StartArgs a) {
    Async<StartResult> result;
    if (!link.Begin(lobby, std::move(a), GetWorld(), *gameObject, result)) return result;
    Writer w = replicator.BeginMessage(lobby ? Msg::JoinLobby : Msg::Start);
    link.WriteStartRequest(w, defaultMaxPlayers, tickRate);
    replicator.EndMessage();
    return result;
}

// Turns a failure the link has noted into a shutdown at a fixed point, the start of the receive
// and send steps.
void NetworkRunner::FailIfDeferred() {
    if (auto reason = link.TakeDeferredFailure()) Fail(*reason, std::nullopt);
}

// Ends the runner because of an error. OnConnectFailed comes first, while the runner is still up,
// and its listener may itself shut down, hence the second test. The start's result is completed
// before the teardown here, whereas a direct Shutdown completes it afterwards.
void NetworkRunner::Fail(ShutdownReason reason, std::optional<ConnectFailedReason> connectFailed) {
    if (IsShutdown()) return;
    if (connectFailed) {
        Raise([&](INetCallbacks& c) { c.OnConnectFailed(*this, *connectFailed); });
        if (IsShutdown()) return;
    }
    link.Complete({false, reason});
    Shutdown(reason, false);
}

// Runs the shutdown once; a later call can still destroy the object. The state becomes Down before
// Teardown, so code that runs during it already finds the runner down.
void NetworkRunner::Shutdown(ShutdownReason reason, bool destroyObject) {
    if (!IsShutdown()) {
        link.Leave(reason);
        link.SetState(State::Down);
        Teardown();
        link.Complete({false, reason});
        Raise([&](INetCallbacks& c) { c.OnShutdown(*this, reason); });
        // Set after OnShutdown has been raised, which makes that the last event a listener gets
        // from this runner.
        silenced = true;
    }
    if (destroyObject && gameObject && !IsDead()) Destroy(gameObject);
}

// Lets go of every object without calling Despawned and without sending anything. Spawned groups
// are destroyed through their root, the member whose id equals its groupRoot, and the other
// members go with it as its children. Scene objects stay in the world.
void NetworkRunner::Teardown() {
    for (auto& [id, ref] : table.TakeAll()) {
        NetworkObject* o = ref.Get();
        if (!o) continue;
        o->entered = false;
        o->attached = false;
        for (auto& b : o->behaviours)
            if (auto* nb = b.Get()) nb->entered = false;
        o->runner.Reset();
        o->runnerPtr = nullptr;
        if (!o->sceneObject && o->groupRoot == o->id && o->gameObject) Destroy(o->gameObject);
    }
    // Detach takes an object out of the table but leaves its runner reference set, so scene
    // objects that left the table earlier are cleared here from their own list.
    for (auto& ref : table.SceneObjects())
        if (NetworkObject* o = ref.Get()) {
            o->entered = o->attached = false;
            o->runner.Reset();
            o->runnerPtr = nullptr;
        }
    table.ClearSession();
    replicator.Clear();
    link.ResetSession();
}

// ---------------------------------------------------------------------------
// Frame steps

void NetworkRunner::CommitStep() {
    // Waits for the load that StartSceneLoad began. A session without a scene does not pass
    // through here, since StartSceneLoad moves it straight on to AwaitSnapshot.
    if (link.GetState() != State::Loading || !sceneLoad || !sceneLoad->IsDone()) return;
    // Taken out of the member first, so the callbacks below already find no load in progress.
    auto load = std::move(sceneLoad);
    sceneLoad.reset();
    if (load->Cancelled()) {
        GetLog().Error("Network: the session's scene could not be loaded");
        Fail(ShutdownReason::Error, std::nullopt);
        return;
    }
    Raise([&](INetCallbacks& c) { c.OnSceneLoadDone(*this); });
    // A listener may have shut the runner down; in any state but Loading, attaching objects would
    // bind them to a session that is gone.
    if (link.GetState() != State::Loading) return;
    AttachSceneObjects();
    SendSceneReady();
}

void NetworkRunner::ReceiveAndTick() {
    // The order matters: noted failures first, then despawns left from the last frame, then
    // packets, then ticks. Ticks therefore work on the newest state received, and a snapshot that
    // arrives now is followed by ticks in the same frame.
    FailIfDeferred();
    if (IsShutdown() || !link.HasTransport()) return;
    World& world = GetWorld();
    link.BeginFrame(world.GetTime().FrameCount(), world.GetTime().UnscaledTimeUs());
    ApplyPendingDespawns();
    // Raises a session list that OnSessionList accepted too early to announce, once the link says
    // it is due.
    if (link.TakeDueList(world.GetTime().FrameCount()))
        Raise([&](INetCallbacks& c) { c.OnSessionListUpdated(*this, link.SessionList()); });
    std::vector<uint8_t> packet;
    // Drains the packets that are waiting. A handler may shut the runner down, which ends the
    // loop, and the test inside the lambda skips the remaining messages of the current packet.
    while (Alive() && link.Poll(packet)) {
        bool whole = ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) {
            if (!Alive()) return;
            Handle(kind, body);
            // Applied between messages, so the next message no longer finds an object that a
            // handler has just despawned.
            if (Alive()) ApplyPendingDespawns();
        });
        if (!whole && Alive()) GetLog().Error("Network: a malformed packet was cut short");
    }
    // Asked after the waiting packets were handled. If a handler has already shut the runner down,
    // Fail returns at once.
    if (link.TimedOut(world.GetTime().UnscaledTimeUs())) Fail(ShutdownReason::CloudTimeout, ConnectFailedReason::Timeout);
    if (Alive() && IsInSession()) RunTicks();
}

// One hook (FixedUpdateNetwork or Render) of every behaviour in the passes,
// object by object in id order.
template <class Hook>
void NetworkRunner::RunBehaviours(Hook&& hook) {
    // Walks a copy of the table, so objects spawned by a hook first take part in the next pass.
    // The copy holds raw pointers, which works because Despawn merely queues and an ended object
    // can still be asked IsDead.
    passOrder = table.InOrder();
    for (auto& [id, obj] : passOrder) {
        if (obj->IsDead() || !obj->entered) continue;  // an earlier behaviour may have ended it
        // The size is read anew each time, since a hook may change the list.
        for (size_t i = 0; i < obj->live.size(); ++i) {
            NetworkBehaviour* nb = obj->live[i];
            // Skips plain transforms, which have inPasses false, as well as behaviours that are
            // disabled or have left the session.
            if (nb && nb->inPasses && !nb->IsDead() && nb->entered && nb->IsActiveAndEnabled()) hook(*nb);
            if (!Alive()) return;
        }
    }
}

void NetworkRunner::RunTicks() {
    // Feeds the frame's time to the tick clock and runs as many ticks as it grants, which may be
    // none or several. Each tick gathers input, runs FixedUpdateNetwork and then applies despawns.
    // An early return leaves the tick unfinished because the session has already been torn down.
    ticks.BeginFrame(FrameDeltaUs(GetWorld()));
    while (IsInSession() && ticks.BeginTick()) {
        PlayerRef local = LocalPlayer();
        // Input is asked for once per tick, not once per frame. The flag is raised only when
        // OnInput has filled the input, and TickInputFor hands nothing out without it.
        if (provideInput && local.IsRealPlayer()) {
            NetworkInput& input = ticks.Input();
            Raise([&](INetCallbacks& c) { c.OnInput(*this, input); });
            if (!Alive()) return;
            if (input.IsSet()) ticks.SetHasInput(true);
            else Raise([&](INetCallbacks& c) { c.OnInputMissing(*this, local, input); });
        }
        RunBehaviours([](NetworkBehaviour& b) { b.FixedUpdateNetwork(); });
        if (!Alive()) return;
        ticks.EndTick();
        // An object despawned during a tick stays in the session until all behaviours have had
        // their turn, and is gone before the next tick starts.
        ApplyPendingDespawns();
    }
    ticks.EndFrame();
}


void NetworkRunner::RenderStep() {
    // Moves the proxies before the Render hooks run, so the hooks see this frame's positions.
    if (!IsInSession()) return;
    const int64_t frameUs = FrameDeltaUs(GetWorld());
    // The same frame in seconds, from the rounded microseconds: 16667 becomes 0.016667.
    const double dt = frameUs * 1e-6;
    const double elapsedTicks = ticks.TicksIn(frameUs);
    for (auto& ref : replicator.Transforms()) {
        NetworkTransform* t = ref.Get();
        if (!t || !t->entered) continue;
        // An object this peer has authority over is placed by its own simulation; following
        // received poses would pull it away from that. Its motion is still tracked below.
        if (!t->HasStateAuthority()) t->RenderProxy(elapsedTicks);
        t->TrackMotion(dt);
    }
    RunBehaviours([](NetworkBehaviour& b) { b.Render(); });
}

void NetworkRunner::SendStep() {
    // Last step of the frame: connects if due, starts a queued scene load, then flushes. With the
    // load before Flush, the scene-ready message of a session without a scene still leaves in this
    // frame.
    FailIfDeferred();
    if (IsShutdown() || !link.HasTransport()) return;
    ApplyPendingDespawns();
    if (link.ConnectIfDue(appVersion)) {
        if (Mode() == GameMode::Shared) Raise([&](INetCallbacks& c) { c.OnConnectRequest(*this); });
        if (!Alive()) return;
    }
    if (sceneLoadQueued) StartSceneLoad();
    if (!Alive()) return;
    Flush();
    link.EndFrame();
}

// ---------------------------------------------------------------------------
// Outgoing

void NetworkRunner::SendReleases() {
    // Sends the releases that ReleaseStateAuthority queued. An entry may be outdated:
    // RequestStateAuthority and OnAuthority withdraw a release by clearing releasePending, and the
    // authority may have moved since.
    for (auto& ref : table.TakeReleases()) {
        NetworkObject* o = ref.Get();
        if (!o || !o->releasePending) continue;
        o->releasePending = false;
        if (!o->HasStateAuthority()) continue;
        Writer w = replicator.BeginMessage(Msg::ReleaseSA);
        w.U32(o->id);
        replicator.EndMessage();
        // Given up locally at once, without waiting for an answer, and the behaviours are told.
        // When the session later reports None as well, OnAuthority sees no change and does not
        // tell them again.
        o->stateAuthority = PlayerRef::None;
        for (auto& b : o->behaviours)
            if (auto* nb = b.Get()) nb->StateAuthorityChanged();
    }
}

void NetworkRunner::Flush() {
    // State and poses are written before the releases, while this peer still holds the authority,
    // so the last values go out ahead of the message that gives the object up.
    SerializePending();
    if (IsInSession()) replicator.EncodePoses(ticks.Tick());
    if (table.HasReleases()) SendReleases();
    if (!link.HasTransport()) return;
    std::vector<uint8_t> packet;
    if (replicator.TakePacket(packet)) link.Send(std::move(packet));
}

// Writes a remote call and fills info with the local caller and the authorities it holds. On
// success rpcDepth stays raised by one when this returns, so it counts while the call runs
// locally. With a limit of 16, a call made at depth 15 passes and one made at depth 16 is dropped.
bool NetworkRunner::SendRpc(NetworkBehaviour& b, int rpcIndex, const std::vector<uint8_t>& payload, RpcInfo& info) {
    NetworkObject* o = b.object.Get();
    if (!IsInSession() || !o || !o->entered) {
        b.LogNet(LogLevel::Error, std::string(b.RpcName(static_cast<size_t>(rpcIndex))) +
                                      " was dropped: the runner is not in a session");
        return false;
    }
    if (rpcDepth >= kMaxRpcDepth) {
        b.LogNet(LogLevel::Error, std::string(b.RpcName(static_cast<size_t>(rpcIndex))) +
                                      " was dropped: remote calls nested too deep");
        return false;
    }
    SerializePending();  // state made before the call reaches every peer no later than the call
    Writer w = replicator.BeginMessage(Msg::Rpc);
    w.VarU(o->id);
    // The behaviour is named by its index in the object and the call by its index in the
    // behaviour, so both peers must build these lists in the same order.
    w.VarU(static_cast<uint64_t>(b.index));
    w.VarU(static_cast<uint64_t>(rpcIndex));
    w.Bytes(payload);
    replicator.EndMessage();
    info = RpcInfo{LocalPlayer(), true, o->HasStateAuthority(), o->HasInputAuthority()};
    ++rpcDepth;
    return true;
}

// ---------------------------------------------------------------------------
// Authority

bool NetworkRunner::RequestStateAuthority(NetworkObject& obj) {
    // True means the authority is held, already requested or now requested, not that it has been
    // granted; the grant arrives in OnAuthority, which clears requestPending.
    if (!IsInSession() || !obj.entered) return false;
    if (obj.HasStateAuthority()) {
        // Asking for what is still held takes back a release that has not been sent. The queue
        // entry stays, but SendReleases passes over it.
        obj.releasePending = false;
        return true;
    }
    if (obj.requestPending) return true;
    // Puts state changed so far ahead of the request in the outgoing order.
    SerializePending();
    obj.requestPending = true;
    Writer w = replicator.BeginMessage(Msg::RequestSA);
    w.U32(obj.id);
    replicator.EndMessage();
    return true;
}

void NetworkRunner::ReleaseStateAuthority(NetworkObject& obj) {
    // Only queued here. Until Flush the authority is still held, so changes made later in the same
    // frame are sent too.
    if (!IsInSession() || !obj.HasStateAuthority() || obj.releasePending) return;
    obj.releasePending = true;
    table.QueueRelease(obj);
}

bool NetworkRunner::AssignInputAuthority(NetworkObject& obj, PlayerRef player) {
    if (!IsInSession() || !obj.entered) return false;
    // A pending request is enough, since that message is already ahead of this one in the outgoing
    // order. The local inputAuthority is not touched; OnAuthority sets it when the session
    // answers.
    if (!obj.HasStateAuthority() && !obj.requestPending) return false;
    SerializePending();
    Writer w = replicator.BeginMessage(Msg::AssignIA);
    w.U32(obj.id);
    w.Ref(player);
    replicator.EndMessage();
    return true;
}

const NetworkInput* NetworkRunner::TickInputFor(const NetworkObject& obj) const {
    // Null unless this tick has input and the local player holds input authority over the object.
    // The pointer leads to the tick clock's own input, which is filled again next tick, so don't
    // keep it.
    PlayerRef local = LocalPlayer();
    if (!ticks.HasInput() || !local.IsRealPlayer() || obj.inputAuthority != local) return nullptr;
    return &ticks.Input();
}

// ---------------------------------------------------------------------------
// Objects

std::vector<NetworkObject*> NetworkRunner::CollectGroup(GameObject& root) const {
    // Root first, then depth-first. Callers pair entry i with id or member i, so peers agree on
    // ids only while their templates have the same hierarchy.
    std::vector<NetworkObject*> found;
    Walk(root, [&](GameObject& o) {
        if (auto* no = o.GetComponent<NetworkObject>()) found.push_back(no);
    });
    return found;
}

void NetworkRunner::CollectBehaviours(NetworkObject& obj) {
    // Rebuilds two parallel lists, one of Refs and one of raw pointers, where a behaviour's
    // position is the index sent in messages. Two behaviours on the root and one on a child get 0,
    // 1 and 2. Component order therefore has to match on all peers.
    obj.behaviours.clear();
    obj.live.clear();
    obj.netTransform.Reset();
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        if (o.IsDead()) return;
        for (auto& c : o.Components()) {
            if (c->IsDead()) continue;
            if (auto* b = dynamic_cast<NetworkBehaviour*>(c.get())) {
                b->object.Reset(&obj);
                b->index = static_cast<int>(obj.behaviours.size());
                obj.behaviours.emplace_back(b);
                obj.live.push_back(b);
                // A plain transform does its work in the runner's own steps.
                b->inPasses = typeid(*b) != typeid(NetworkTransform);
                // Derived transforms are registered as well, and also take part in the passes. The
                // first transform found becomes the one that receives poses; further ones do not
                // replace it.
                if (auto* t = dynamic_cast<NetworkTransform*>(b)) {
                    replicator.RegisterTransform(*t);
                    if (!obj.netTransform) obj.netTransform.Reset(t);
                }
            }
        }
        for (Transform* child : o.transform.Children()) {
            GameObject& co = *child->gameObject;
            if (co.GetComponent<NetworkObject>()) continue;  // its own object
            visit(co);
        }
    };
    visit(*obj.gameObject);
}

bool NetworkRunner::Register(NetworkObject& obj, NetworkId id) {
    // Binds an object to this runner under an id. On a duplicate id it returns false before
    // changing the object. Success does not make it part of the session yet: hooks and passes wait
    // for Enter.
    if (!table.Add(id, obj)) {
        GetLog().Error("Network: object id " + std::to_string(id) + " is already in use");
        return false;
    }
    obj.runner.Reset(this);
    obj.runnerPtr = this;
    obj.id = id;
    obj.attached = true;
    // Clears leftovers of an earlier registration, which would otherwise make Despawn or
    // RequestStateAuthority believe their work was already queued.
    obj.requestPending = obj.releasePending = obj.despawnPending = false;
    CollectBehaviours(obj);
    return true;
}

// A member of a spawned group, registered: it joins its root's group.
void NetworkRunner::RegisterSpawned(NetworkObject& obj, NetworkObject& root, NetworkId rootId,
                                    const std::string& templatePath) {
    // The root goes through here too, so its groupRoot equals its own id, which Teardown and
    // ApplyPendingDespawns use to recognise it, and it is listed in its own group.
    obj.sceneObject = false;
    obj.groupRoot = rootId;
    obj.templatePath = templatePath;
    root.group.emplace_back(&obj);
}

void NetworkRunner::Enter(NetworkObject& obj) {
    // Kept apart from Register so that a whole group or snapshot can enter before the first
    // Spawned hook runs and looks at its neighbours.
    obj.entered = true;
    for (auto& b : obj.behaviours)
        if (auto* nb = b.Get()) nb->entered = true;
}

void NetworkRunner::SpawnedHooks(NetworkObject& obj) {
    // Iterates over a copy, since a hook may change the object's list; behaviours that were
    // destroyed or left the session meanwhile are skipped.
    auto list = obj.behaviours;
    for (auto& b : list) {
        NetworkBehaviour* nb = b.Get();
        if (nb && nb->entered) nb->Spawned();
        if (!Alive()) return;
    }
}

bool NetworkRunner::ApplyState(NetworkObject& obj, const ObjectState& st) {
    // Matches values to properties by position and ignores a surplus on either side: three values
    // for a behaviour with two properties decode the first two. One refused value does not stop
    // the rest; it gives a warning and a false result.
    bool ok = true;
    for (size_t bi = 0; bi < st.size() && bi < obj.behaviours.size(); ++bi) {
        NetworkBehaviour* b = obj.behaviours[bi].Get();
        if (!b) continue;
        for (size_t pi = 0; pi < st[bi].size() && pi < b->properties.size(); ++pi)
            if (!b->properties[pi]->Decode(st[bi][pi])) ok = false;
    }
    if (!ok) GetLog().Warn("Network: a malformed value of " + obj.gameObject->Name() + " was refused");
    return ok;
}

// A pose the session kept: the sender's tick, then the pose.
void NetworkRunner::ApplyPose(NetworkObject& obj, std::span<const uint8_t> poseBytes) {
    // Empty means that no pose was kept. The pose is passed on only after it has been read whole,
    // so truncated bytes move nothing. The tick is a single byte and so wraps after 255.
    if (poseBytes.empty()) return;
    Reader pr(poseBytes);
    uint8_t t = pr.U8();
    NetPose pose = ReadPose(pr);
    if (!pr.Ok()) return;
    if (NetworkTransform* nt = obj.netTransform.Get()) nt->Received(t, pose);
}

NetworkId NetworkRunner::TakeId() {
    // May return 0 when no id is left, which Spawn checks. The table decides when to ask for more;
    // the answer comes later as an IdBlock message, so it does not help the current call.
    NetworkId id = table.TakeId();
    if (table.ShouldRequestIds()) {
        replicator.BeginMessage(Msg::IdBlockRequest);
        replicator.EndMessage();
    }
    return id;
}

NetworkObject* NetworkRunner::Spawn(const std::string& templatePath, Vector3 position, Quaternion rotation,
                                    PlayerRef inputAuthority, const OnBeforeSpawned& onBeforeSpawned) {
    World& world = GetWorld();
    // Creates the template locally and puts its whole group into the session at once, with this
    // peer as state authority. Other peers learn of it when the queued spawn is written. Returns
    // null on failure, or if a hook ended the root or the runner.
    if (!IsInSession()) {
        world.GetLog().Error("Network: " + templatePath + " was not spawned: the runner is not in a session");
        return nullptr;
    }
    GameObject* go = world.Instantiate(templatePath, position, rotation);
    if (!go) return nullptr;
    auto group = CollectGroup(*go);
    // The walk visits the root first, so if the root carries a NetworkObject it is the front
    // entry.
    if (group.empty() || group.front()->gameObject != go) {
        world.GetLog().Error("Network: the template " + templatePath + " has no NetworkObject on its root");
        world.Destroy(go);
        return nullptr;
    }
    // Counts the whole group: with one place left, a group of two is refused entirely.
    if (table.Count() + group.size() > kMaxObjectsPerSession) {
        world.GetLog().Error("Network: " + templatePath + " was not spawned: the session holds " +
                             std::to_string(kMaxObjectsPerSession) + " objects");
        world.Destroy(go);
        return nullptr;
    }
    // All ids are taken before anything is registered, so running out halfway only means
    // destroying the new object.
    std::vector<NetworkId> ids;
    for (size_t i = 0; i < group.size(); ++i) {
        NetworkId id = TakeId();
        if (!id) {
            world.GetLog().Error("Network: " + templatePath + " was not spawned: no object ids are left");
            world.Destroy(go);
            return nullptr;
        }
        ids.push_back(id);
    }
    NetworkObject* root = group.front();
    for (size_t i = 0; i < group.size(); ++i) {
        NetworkObject& m = *group[i];
        if (!Register(m, ids[i])) continue;
        m.stateAuthority = LocalPlayer();
        m.inputAuthority = inputAuthority;
        // Marks that no other peer knows the object yet, which lets ApplyPendingDespawns drop it
        // without a message.
        m.spawnUnsent = true;
        RegisterSpawned(m, *root, ids[0], templatePath);
        Enter(m);
    }
    // Hooks below may destroy the root; the Ref then gives null instead of a dangling pointer.
    Ref<NetworkObject> keep(root);
    // Queued before the callback runs, so a remote call made in it follows the spawn. State is
    // written later, and values set in the callback can travel with the spawn.
    replicator.QueueSpawn(ids[0]);
    if (onBeforeSpawned) onBeforeSpawned(*this, *root);
    for (NetworkObject* m : group) {
        if (!Alive()) return nullptr;
        // An earlier member's hook may have destroyed or despawned this one, so it is tested again
        // before its own hooks run.
        if (Ref<NetworkObject>(m) && m->entered) SpawnedHooks(*m);
    }
    return keep.Get();
}

void NetworkRunner::Despawn(NetworkObject* obj) {
    // Only marks and queues; the object stays in the session until ApplyPendingDespawns. The
    // pending flag keeps a second call from queuing it twice.
    if (!obj || obj->runner.Get() != this || !obj->entered || obj->despawnPending) return;
    obj->despawnPending = true;
    table.QueueDespawn(*obj);
}

void NetworkRunner::ApplyPendingDespawns() {
    // Loops until the queue is empty, because Despawned hooks may queue further objects.
    while (table.HasDespawns()) {
        for (auto& ref : table.TakeDespawns()) {
            NetworkObject* o = ref.Get();
            // An entry may already be gone, for example as a member of a group whose root was
            // despawned just before it.
            if (!o || !o->entered || o->runner.Get() != this) continue;
            NetworkObject* root = table.Find(o->groupRoot);
            if (root && root->spawnUnsent) {
                if (root == o) {
                    // Never seen by anyone: it simply goes.
                    root->spawnUnsent = false;
                    DespawnLocal(*o, true);
                    continue;
                }
                // A member of a group not yet announced: the spawn has to be written while the
                // member is still there, because OnSpawn on the other side rejects a group whose
                // member count differs from the template.
                SerializePending();
            }
            // Read before DespawnLocal, which destroys the object.
            NetworkId id = o->id;
            DespawnLocal(*o, true);
            Writer w = replicator.BeginMessage(Msg::Despawn);
            w.U32(id);
            replicator.EndMessage();
            if (!Alive()) return;
        }
    }
}

// Out of the table and the session; the object itself stays.
void NetworkRunner::Detach(NetworkObject& obj) {
    // The runner reference is left set, so entered and attached tell whether the object still
    // takes part.
    table.Remove(obj);
    obj.entered = obj.attached = false;
    for (auto& b : obj.behaviours)
        if (auto* nb = b.Get()) nb->entered = false;
}

void NetworkRunner::DespawnLocal(NetworkObject& obj, bool raiseHooks) {
    // The object and the members of its group under it.
    std::vector<Ref<NetworkObject>> going;
    // Scene objects all have groupRoot 0, so a scene object nested under another one goes with it,
    // while a spawned object under it does not.
    Walk(*obj.gameObject, [&](GameObject& g) {
        if (auto* no = g.GetComponent<NetworkObject>())
            if (no->entered && no->runner.Get() == this && (no == &obj || no->groupRoot == obj.groupRoot))
                going.emplace_back(no);
    });
    // All hooks run before any member is detached, so a hook can still reach the other members
    // through the table.
    if (raiseHooks)
        for (auto& r : going)
            if (NetworkObject* m = r.Get())
                for (auto& b : m->behaviours)
                    if (auto* nb = b.Get()) nb->Despawned();
    for (auto& r : going)
        if (NetworkObject* m = r.Get()) Detach(*m);
    if (!obj.gameObject || obj.gameObject->IsDead()) return;
    // Other objects parented under this one (a seated player) stay.
    std::vector<GameObject*> foreign;
    // Gathers objects of other groups under this one, for example a spawned player below a scene
    // object with groupRoot 0.
    Walk(*obj.gameObject, [&](GameObject& g) {
        if (&g == obj.gameObject) return;
        if (auto* no = g.GetComponent<NetworkObject>())
            if (no->entered && no->groupRoot != obj.groupRoot) foreign.push_back(&g);
    });
    // Moved out after the walk, so the child lists do not change while they are read, and before
    // Destroy, which would take them along.
    for (GameObject* g : foreign)
        if (!g->IsDead()) g->transform.SetParent(nullptr, true);
    Destroy(obj.gameObject);
}

bool NetworkRunner::Attach(NetworkObject* obj) {
    // Attaches nothing itself: it reports whether the object already belongs to this runner, and
    // warns if it does not.
    if (!obj) return false;
    if (obj->attached && obj->runner.Get() == this) return true;
    GetLog().Warn("Network: " + obj->gameObject->Name() +
                             " is not an object of the session's scene and was not attached");
    return false;
}

// Leaves the session without Despawned hooks and without a message to the other peers.
void NetworkRunner::Forget(NetworkObject& obj) { Detach(obj); }

bool NetworkRunner::SetPlayerObject(PlayerRef player, NetworkObject* obj) {
    // Sets the local player's object, or clears it when obj is null, which is sent as id 0. The
    // local table changes at once, not when the session answers.
    if (!IsInSession() || player != LocalPlayer()) {
        GetLog().Warn("Network: only the local player's object can be set");
        return false;
    }
    if (obj && (obj->runner.Get() != this || !obj->entered)) return false;
    // If the object was spawned just now, its spawn has to go first, or the receivers could not
    // find the id.
    SerializePending();
    table.SetPlayerObject(player, obj);
    Writer w = replicator.BeginMessage(Msg::SetPlayerObject);
    w.U32(obj ? obj->id : 0);
    replicator.EndMessage();
    return true;
}

// ---------------------------------------------------------------------------
// Scene

void NetworkRunner::StartSceneLoad() {
    // Cleared first, so one join starts one load. Without a session scene the objects of the
    // active scene are attached right away; otherwise CommitStep continues when the load is done.
    sceneLoadQueued = false;
    World& world = GetWorld();
    const auto& scene = link.SessionScene();
    if (!scene) {
        link.SetState(State::Loading);
        AttachSceneObjects();
        SendSceneReady();
        return;
    }
    Raise([&](INetCallbacks& c) { c.OnSceneLoadStart(*this); });
    if (!Alive()) return;
    link.SetState(State::Loading);
    // A manager that was not given or no longer exists falls back to the world's own loading.
    NetworkSceneManager* manager = link.Args().sceneManager.Get();
    sceneLoad = manager ? manager->LoadSessionScene(*scene) : LoadSceneRef(world, *scene);
    if (!sceneLoad) Fail(ShutdownReason::Error, std::nullopt);
}

void NetworkRunner::AttachSceneObjects() {
    // Numbers the networked objects of the active scene from 1 in walk order. No ids are exchanged
    // for this, so peers agree only if their scenes have the same content and order; the hash of
    // the scene's path, or of its name if the path is empty, goes along with the ready message.
    World& world = GetWorld();
    SceneData* scene = world.ActiveSceneData();
    auto& sceneObjects = table.SceneObjects();
    sceneObjects.clear();
    if (!scene) return;
    sceneHash = HashText(scene->path.empty() ? scene->name : scene->path);
    NetworkId next = 1;
    auto roots = scene->roots.Snapshot();
    for (Transform* r : roots) {
        Walk(*r->gameObject, [&](GameObject& g) {
            auto* no = g.GetComponent<NetworkObject>();
            if (!no) return;
            // Taken before the object is tested, so a skipped one still uses up its number. Of
            // three objects with the second held by another runner, the first and third get 1 and
            // 3, as on peers that attach all three.
            NetworkId id = next++;
            if (no->attached && no->runner.Get() && no->runner.Get() != this) return;
            // Ids from kFirstSpawnId on belong to spawned objects; a scene object numbered there
            // could collide with one.
            if (id >= kFirstSpawnId) {
                world.GetLog().Error("Network: the scene holds too many networked objects");
                return;
            }
            if (!Register(*no, id)) return;
            no->sceneObject = true;
            // Zero means no spawn group. Ids start at 1, so looking up this root finds nothing and
            // a despawn takes the ordinary path.
            no->groupRoot = 0;
            no->stateAuthority = no->inputAuthority = PlayerRef::None;
            sceneObjects.emplace_back(no);
        });
    }
}

void NetworkRunner::SendSceneReady() {
    // The state changes together with queuing the message, as OnSnapshot ignores a snapshot in any
    // other state.
    replicator.EncodeSceneReady(sceneHash, table.SceneObjects());
    link.SetState(State::AwaitSnapshot);
}

// ---------------------------------------------------------------------------
// Incoming

void NetworkRunner::Handle(Msg kind, std::span<const uint8_t> body) {
    // Session messages are handled in any state. The rest count only while in session and are
    // dropped before that, because the snapshot brings the state they would have changed.
    switch (kind) {
        case Msg::HelloAck:
        case Msg::Refused:
        case Msg::LobbyJoined:
        case Msg::SessionList:
        case Msg::Joined:
        case Msg::StartFailed:
        case Msg::IdBlock:
        case Msg::Snapshot:
        case Msg::Kick: return HandleSessionMessage(kind, body);
        default: break;
    }
    if (!IsInSession()) return;
    switch (kind) {
        case Msg::PlayerJoined: return OnPlayerJoined(body);
        case Msg::PlayerLeft: return OnPlayerLeft(body);
        case Msg::Spawn: return OnSpawn(body);
        case Msg::Despawn: return OnDespawn(body);
        case Msg::Delta: return OnDelta(body);
        case Msg::Pose: return OnPose(body);
        case Msg::PoseAck:
            if (auto seq = Replicator::DecodePoseAck(body)) replicator.PoseAcknowledged(*seq);
            return;
        case Msg::Rpc: return OnRpc(body);
        case Msg::Authority: return OnAuthority(body);
        case Msg::PlayerObject: return OnPlayerObject(body);
        default: return;
    }
}

// The messages that count in any state.
void NetworkRunner::HandleSessionMessage(Msg kind, std::span<const uint8_t> body) {
    switch (kind) {
        case Msg::HelloAck:
            link.MarkCloudReady();
            if (Mode() == GameMode::Shared) Raise([&](INetCallbacks& c) { c.OnCustomAuthenticationResponse(*this); });
            return;
        case Msg::Refused: return OnRefused(body);
        case Msg::LobbyJoined: link.EnterLobby(GetTime().FrameCount()); return;
        case Msg::SessionList: return OnSessionList(body);
        case Msg::Joined: return OnJoined(body);
        case Msg::StartFailed:
            // A reason that cannot be decoded still ends the start, as a plain Error.
            return Fail(Replicator::DecodeReason(body).value_or(ShutdownReason::Error), std::nullopt);
        case Msg::IdBlock:
            // Refills the ids that TakeId hands out.
            if (auto block = Replicator::DecodeIdBlock(body)) table.AddIdBlock(block->base, block->count);
            return;
        case Msg::Snapshot: return OnSnapshot(body);
        case Msg::Kick: return OnKick(body);
        default: return;
    }
}

void NetworkRunner::OnRefused(std::span<const uint8_t> body) {
    auto reason = Replicator::DecodeReason(body).value_or(ShutdownReason::Error);
    if (link.RefusedByAddress()) return Fail(reason, ConnectFailedReason::Refused);
    Fail(reason, ConnectFailureOf(reason));
}

void NetworkRunner::OnSessionList(std::span<const uint8_t> body) {
    auto list = Replicator::DecodeSessionList(body);
    if (!list) return;
    // If the link holds the list back, nothing is raised here and ReceiveAndTick announces it when
    // due.
    if (link.AcceptSessionList(std::move(*list), GetTime().FrameCount()))
        Raise([&](INetCallbacks& c) { c.OnSessionListUpdated(*this, link.SessionList()); });
}

void NetworkRunner::OnJoined(std::span<const uint8_t> body) {
    auto joined = Replicator::DecodeJoined(body);
    // The session has accepted the start. The result is completed after OnConnectedToServer, and
    // only if the runner survived that callback; otherwise Shutdown has completed it already.
    if (!joined || !link.ApplyJoined(*joined, GetWorld())) return;
    // The rate comes from the message, so it is kept within 1 to 1000: 0 becomes 1 and 5000
    // becomes 1000.
    ticks.SetRate(static_cast<int>(std::clamp<uint32_t>(joined->tickRate, 1, 1000)));
    if (link.IsConnected()) Raise([&](INetCallbacks& c) { c.OnConnectedToServer(*this); });
    if (!Alive()) return;
    link.Complete({true, ShutdownReason::Ok});
    sceneLoadQueued = true;  // at the end of this frame, once the start's continuation has run
}

void NetworkRunner::OnKick(std::span<const uint8_t> body) {
    auto reason = Replicator::DecodeReason(body).value_or(ShutdownReason::DisconnectedByServerLogic);
    // OnDisconnectedFromServer comes before the OnShutdown that Shutdown raises, and a listener
    // may shut down by itself in between.
    Raise([&](INetCallbacks& c) { c.OnDisconnectedFromServer(*this, reason); });
    if (Alive()) Shutdown(reason, false);
}

void NetworkRunner::OnSnapshot(std::span<const uint8_t> body) {
    // EnterSnapshot leaves this state, so a second snapshot is ignored and objects are not made
    // twice.
    if (link.GetState() != State::AwaitSnapshot) return;
    auto snapshot = Replicator::DecodeSnapshot(body);
    if (!snapshot) {
        GetLog().Error("Network: the session's snapshot was malformed");
        Fail(ShutdownReason::Error, std::nullopt);
        return;
    }
    ApplySnapshotScene(*snapshot);
    for (auto& group : snapshot->groups) ApplySnapshotGroup(group);
    EnterSnapshot(*snapshot);
}

// Scene objects with the state the session keeps; the ones it despawned go.
void NetworkRunner::ApplySnapshotScene(const SnapshotMsg& snapshot) {
    for (auto& s : snapshot.sceneObjects) {
        NetworkObject* o = table.Find(s.id);
        if (!o || !o->sceneObject) continue;
        o->stateAuthority = s.stateAuthority;
        o->inputAuthority = s.inputAuthority;
        ApplyState(*o, s.state);
        ApplyPose(*o, s.pose);
    }
    // These never entered the session here, so they are removed and destroyed without a Despawned
    // hook.
    for (NetworkId id : snapshot.despawnedSceneObjects) {
        NetworkObject* o = table.Find(id);
        if (!o || !o->sceneObject) continue;
        table.RemoveId(id);
        o->attached = false;
        o->runner.Reset();
        o->runnerPtr = nullptr;
        Destroy(o->gameObject);
    }
}

// A spawned group already in the session, made here as it is there.
void NetworkRunner::ApplySnapshotGroup(const SnapshotMsg::Group& g) {
    World& world = GetWorld();
    GameObject* go = world.Instantiate(g.templatePath, g.position, g.rotation);
    if (!go) return;
    auto group = CollectGroup(*go);
    // Members are matched by position, so the local template must give the same count and the
    // first member must be the root.
    if (group.size() != g.members.size() || g.members.empty() || g.members.front().id != g.root) {
        world.GetLog().Error("Network: " + g.templatePath + " does not match the session's copy");
        world.Destroy(go);
        return;
    }
    NetworkObject* root = group.front();
    std::vector<GameObject*> gone;
    for (size_t i = 0; i < group.size(); ++i) {
        NetworkObject& no = *group[i];
        const SnapshotMsg::Member& m = g.members[i];
        // This member was despawned in the session before this peer joined. The template still
        // makes it, so it is left unregistered and destroyed after the loop, when the group's
        // pointers are no longer needed.
        if (!m.present) {
            gone.push_back(no.gameObject);
            continue;
        }
        if (!Register(no, m.id)) continue;
        RegisterSpawned(no, *root, g.root, g.templatePath);
        no.stateAuthority = m.stateAuthority;
        no.inputAuthority = m.inputAuthority;
        ApplyState(no, m.state);
        ApplyPose(no, m.pose);
    }
    for (GameObject* gameObj : gone) world.Destroy(gameObj);
}

// The session runs here from now: everything enters, then the hooks run
// and the players are announced.
void NetworkRunner::EnterSnapshot(const SnapshotMsg& snapshot) {
    for (auto& [ref, id] : snapshot.playerObjects)
        if (NetworkObject* o = table.Find(id)) table.SetPlayerObject(ref, o);
    std::map<PlayerRef, PlayerIdentity> others;
    for (auto& [ref, identity] : snapshot.players) others[ref] = identity;
    link.SetPlayers(others);
    // Set before any hook runs, because Spawn, SendRpc and the authority calls refuse to work
    // outside a session.
    link.SetState(State::Running);
    ticks.Restart();
    // A fixed list of ids: an object spawned by a hook below gets its Spawned call from Spawn
    // itself and must not get another one here.
    std::vector<NetworkId> ids = table.IdsInOrder();
    // Everything enters before the first hook, so a Spawned hook can rely on the other objects
    // being in the session.
    for (NetworkId id : ids)
        if (NetworkObject* o = table.Find(id)) Enter(*o);
    for (NetworkId id : ids) {
        if (NetworkObject* o = table.Find(id)) SpawnedHooks(*o);
        if (!Alive()) return;
    }
    // Players already present are announced in PlayerRef order, and the local player comes last.
    for (auto& [ref, identity] : others) {
        AnnounceJoin(ref);
        if (!Alive()) return;
    }
    AnnounceJoin(LocalPlayer());
}

void NetworkRunner::AnnounceJoin(PlayerRef player) {
    // Tells the behaviours first, then the listeners. Each id is looked up again, since an earlier
    // hook may have removed the object.
    for (NetworkId id : table.IdsInOrder()) {
        NetworkObject* o = table.Find(id);
        if (!o || !o->entered) continue;
        auto list = o->behaviours;
        for (auto& b : list) {
            if (auto* nb = b.Get()) nb->PlayerJoined(player);
            if (!Alive()) return;
        }
    }
    Raise([&](INetCallbacks& c) { c.OnPlayerJoined(*this, player); });
}

void NetworkRunner::OnPlayerJoined(std::span<const uint8_t> body) {
    auto joined = Replicator::DecodePlayerJoined(body);
    // A player the link does not accept as new is not announced.
    if (!joined || !link.AddPlayer(joined->player, joined->identity)) return;
    AnnounceJoin(joined->player);
}

void NetworkRunner::OnPlayerLeft(std::span<const uint8_t> body) {
    auto left = Replicator::DecodePlayerLeft(body);
    if (!left || !link.HasPlayer(*left)) return;
    PlayerRef ref = *left;
    // Hooks and listeners run while the player is still listed and still holds its authorities, so
    // they can see what it owned. Those are cleared only afterwards.
    for (NetworkId id : table.IdsInOrder()) {
        NetworkObject* o = table.Find(id);
        if (!o || !o->entered) continue;
        auto list = o->behaviours;
        for (auto& b : list) {
            if (auto* nb = b.Get()) nb->PlayerLeft(ref);
            if (!Alive()) return;
        }
    }
    Raise([&](INetCallbacks& c) { c.OnPlayerLeft(*this, ref); });
    if (!Alive()) return;
    auto list = table.InOrder();
    for (auto& [id, o] : list) {
        if (o->IsDead()) continue;
        bool saChanged = o->stateAuthority == ref;
        if (saChanged) o->stateAuthority = PlayerRef::None;
        if (o->inputAuthority == ref) o->inputAuthority = PlayerRef::None;
        // Called after both authorities have been updated, so the hook sees the final values.
        if (saChanged) StateAuthorityChanged(*o);
    }
    // Done last; from here on a repeated message for this player is ignored by the test at the
    // top.
    table.ClearPlayerObject(ref);
    link.RemovePlayer(ref);
}

void NetworkRunner::OnSpawn(std::span<const uint8_t> body) {
    auto spawn = Replicator::DecodeSpawn(body);
    // A root that is already in the table means the group exists here, so a repeated spawn makes
    // no second copy.
    if (!spawn || spawn->members.empty() || table.Contains(spawn->root)) return;
    World& world = GetWorld();
    GameObject* go = world.Instantiate(spawn->templatePath, spawn->position, spawn->rotation);
    if (!go) return;
    auto group = CollectGroup(*go);
    if (group.size() != spawn->members.size()) {
        world.GetLog().Error("Network: the spawned " + spawn->templatePath + " does not match its template here");
        world.Destroy(go);
        return;
    }
    NetworkObject* root = group.front();
    for (size_t i = 0; i < group.size(); ++i) {
        NetworkObject& no = *group[i];
        const SpawnMsg::Member& m = spawn->members[i];
        if (!Register(no, m.id)) continue;
        RegisterSpawned(no, *root, spawn->root, spawn->templatePath);
        // The spawning peer has state authority over every member, while input authority is given
        // per member.
        no.stateAuthority = spawn->source;
        no.inputAuthority = m.inputAuthority;
        ApplyState(no, m.state);
    }
    // The whole group enters before the first Spawned hook, as in EnterSnapshot.
    for (NetworkObject* no : group)
        if (no->attached) Enter(*no);
    for (NetworkObject* no : group) {
        if (Ref<NetworkObject>(no) && no->entered) SpawnedHooks(*no);
        if (!Alive()) return;
    }
}

void NetworkRunner::OnDespawn(std::span<const uint8_t> body) {
    auto id = Replicator::DecodeDespawn(body);
    // Runs the hooks and destroys the object but sends nothing, since the session already knows.
    // An unknown id is ignored.
    if (NetworkObject* o = id ? table.Find(*id) : nullptr) DespawnLocal(*o, true);
}

void NetworkRunner::OnDelta(std::span<const uint8_t> body) {
    // Decodes into a member buffer that is reused from message to message.
    auto delta = Replicator::DecodeDelta(body, deltaProperties);
    NetworkObject* o = delta ? table.Find(delta->id) : nullptr;
    if (!o || delta->behaviour >= o->live.size()) return;
    NetworkBehaviour* b = o->live[delta->behaviour];
    if (!b || b->IsDead()) return;
    // Starts false if the message was cut short. What could be read is still applied, property by
    // property, and indexes beyond the behaviour's list are skipped.
    bool ok = delta->whole;
    for (auto& [p, bytes] : deltaProperties)
        if (p < b->properties.size() && !b->properties[p]->Decode(bytes)) ok = false;
    if (!ok) b->LogNet(LogLevel::Warning, "a malformed value from the session was refused");
}

void NetworkRunner::OnPose(std::span<const uint8_t> body) {
    auto senderTick = Replicator::DecodePose(body, poses);
    if (!senderTick) return;
    for (auto& [id, pose] : poses) {
        NetworkObject* o = table.Find(id);
        // Where this peer has the state authority, its own pose counts, so a late one from the
        // previous holder is ignored.
        if (!o || o->HasStateAuthority()) continue;
        if (NetworkTransform* t = o->netTransform.Get()) t->Received(*senderTick, pose);
    }
}

void NetworkRunner::OnRpc(std::span<const uint8_t> body) {
    auto rpc = Replicator::DecodeRpc(body);
    NetworkObject* o = rpc ? table.Find(rpc->id) : nullptr;
    if (!o || !o->entered || rpc->behaviour >= o->behaviours.size()) return;  // gone: dropped silently
    NetworkBehaviour* b = o->behaviours[rpc->behaviour].Get();
    if (!b || rpc->rpc >= b->rpcs.size()) return;
    std::string name = b->rpcs[rpc->rpc].name;
    // Tested before the arguments are read, so an oversized call costs no decoding.
    if (rpc->args.size() > kMaxRpcPayloadBytes) {
        b->LogNet(LogLevel::Error, name + " from the session was dropped: it is over the limits");
        return;
    }
    if (rpcDepth >= kMaxRpcDepth) return;
    Reader ar(rpc->args);
    // Calls sent from inside the handler count on top of this one, which is what lets the limit
    // stop a chain of calls.
    ++rpcDepth;
    bool ok = b->rpcs[rpc->rpc].invoke(*b, ar, rpc->info, this);
    --rpcDepth;
    if (!ok) b->LogNet(LogLevel::Error, name + " from the session was dropped: its arguments are malformed or over the limits");
}

void NetworkRunner::OnAuthority(std::span<const uint8_t> body) {
    auto authority = Replicator::DecodeAuthority(body);
    NetworkObject* o = authority ? table.Find(authority->id) : nullptr;
    if (!o) return;
    PlayerRef sa = authority->stateAuthority, local = LocalPlayer();
    bool saChanged = o->stateAuthority != sa;
    // Someone else, or nobody, holds the authority now, so there is nothing left to release. If it
    // is still this peer, the release stays queued.
    if (o->releasePending && sa != local) o->releasePending = false;
    o->stateAuthority = sa;
    o->inputAuthority = authority->inputAuthority;
    // A request is settled only when the authority arrives here; news of another holder leaves
    // requestPending set.
    if (sa == local && local.IsRealPlayer()) {
        o->requestPending = false;
        if (saChanged)
            // This peer's copy is now the shared one: send all of it.
            for (auto& b : o->behaviours)
                if (auto* nb = b.Get()) {
                    nb->fullPending = true;
                    MarkDirty(*nb);
                }
    }
    // Last, so the hooks find the new authorities and the queued state in place. A message that
    // changes only the input authority does not call them.
    if (saChanged) StateAuthorityChanged(*o);
}

void NetworkRunner::OnPlayerObject(std::span<const uint8_t> body) {
    auto po = Replicator::DecodePlayerObject(body);
    if (!po) return;
    // Id 0 clears the player's object, and an id that is not in the table ends up as null too.
    NetworkObject* o = po->id ? table.Find(po->id) : nullptr;
    table.SetPlayerObject(po->player, o);
}

void NetworkRunner::StateAuthorityChanged(NetworkObject& obj) {
    for (auto& b : obj.behaviours)
        if (auto* nb = b.Get()) nb->StateAuthorityChanged();
}

}  // namespace plat::net
