#include "platform/net/NetworkRunner.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/net/InProcService.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkTransform.h"
#include "platform/net/SessionCore.h"

namespace plat::net {

namespace {

constexpr int kMaxTicksPerFrame = 5;
constexpr int kMaxRpcDepth = 16;
constexpr int64_t kConnectTimeoutUs = 10'000'000;
constexpr int kPoseSettleFrames = 3;
constexpr int kPoseRefreshFrames = 30;

// The world's one hook into the frame for all of its runners.
class NetSystem final : public WorldSystem {
public:
    explicit NetSystem(World& w) : world(w) {
        order = -1000;  // the network's render step comes first
        world.AddSystem(this);
    }
    ~NetSystem() override { world.RemoveSystem(this); }

    void Add(NetworkRunner& r) { runners.emplace_back(&r); }

    void OnCommitPhase() override { Each(&NetworkRunner::CommitStep); }
    void OnNetworkPhase() override { Each(&NetworkRunner::ReceiveAndTick); }
    void OnRenderPhase() override { Each(&NetworkRunner::RenderStep); }
    void OnEndOfFrame() override { Each(&NetworkRunner::SendStep); }

private:
    void Each(void (NetworkRunner::*step)()) {
        auto snapshot = runners;  // a step may make or end runners
        for (auto& r : snapshot)
            if (NetworkRunner* p = r.Get()) (p->*step)();
        std::erase_if(runners, [](const Ref<NetworkRunner>& r) { return !r; });
    }

    World& world;
    std::vector<Ref<NetworkRunner>> runners;
};

int64_t FrameDeltaUs(World& world) {
    return static_cast<int64_t>(std::llround(static_cast<double>(world.GetTime().UnscaledDeltaTime()) * 1e6));
}

std::vector<uint8_t> Message(Msg kind) { return {static_cast<uint8_t>(kind)}; }

std::optional<ShutdownReason> ReadReason(Reader& r) {
    uint8_t v = r.U8();
    return r.Ok() ? ReasonFromCode(v) : std::nullopt;
}

ConnectFailedReason ConnectFailureOf(ShutdownReason reason) {
    switch (reason) {
        case ShutdownReason::CloudTimeout: return ConnectFailedReason::Timeout;
        case ShutdownReason::MaxConcurrentUsers: return ConnectFailedReason::ServerFull;
        default: return ConnectFailedReason::Other;
    }
}

std::shared_ptr<SceneLoad> LoadSceneRef(World& world, const SceneRef& scene) {
    if (auto* i = std::get_if<int>(&scene)) return world.LoadScene(*i);
    return world.LoadScene(std::string_view(std::get<std::string>(scene)));
}

// Depth-first walk over a subtree, inactive and hidden objects included.
template <class Fn>
void Walk(GameObject& obj, Fn&& fn) {
    if (obj.IsDead()) return;
    fn(obj);
    for (Transform* child : obj.transform.Children()) Walk(*child->gameObject, fn);
}

}  // namespace

std::shared_ptr<SceneLoad> NetworkSceneManager::LoadSessionScene(const SceneRef& scene) {
    return LoadSceneRef(GetWorld(), scene);
}

// ---------------------------------------------------------------------------
// Set-up

NetworkRunner::NetworkRunner() = default;
NetworkRunner::~NetworkRunner() = default;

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

void NetworkRunner::OnDestroy() { Shutdown(ShutdownReason::Ok, false); }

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

template <class Fn>
void NetworkRunner::Raise(Fn&& fn) {
    if (silenced) return;
    auto snapshot = callbacks;
    for (auto& e : snapshot) {
        if (e.isComponent && !e.component) continue;
        bool still = std::any_of(callbacks.begin(), callbacks.end(),
                                 [&](const CallbackEntry& c) { return c.callbacks == e.callbacks; });
        if (still) fn(*e.callbacks);
        if (silenced) return;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

Async<StartResult> NetworkRunner::JoinSessionLobby(std::string lobbyName, AuthValues auth, AppSettings appSettings) {
    StartArgs a;
    a.mode = GameMode::Shared;
    a.customLobbyName = std::move(lobbyName);
    a.auth = std::move(auth);
    a.appSettings = std::move(appSettings);
    return Begin(true, std::move(a));
}

Async<StartResult> NetworkRunner::StartGame(StartArgs a) { return Begin(false, std::move(a)); }

Async<StartResult> NetworkRunner::Begin(bool lobby, StartArgs a) {
    Async<StartResult> result;
    if (state == State::Down) {
        result.Complete({false, ShutdownReason::Error});
        return result;
    }
    bool fromLobby = state == State::Lobby && !lobby;
    if (state != State::Idle && !fromLobby) {
        result.Complete({false, ShutdownReason::AlreadyRunning});
        return result;
    }
    pendingResult = result;
    lobbyStart = lobby;
    if (!fromLobby) mode = lobby ? GameMode::Shared : a.mode;
    if (fromLobby && a.mode == GameMode::Single) {
        deferredFailure = ShutdownReason::Error;
        return result;
    }
    args = std::move(a);
    if (!lobby) {
        auto len = Utf8Length(args.sessionName);
        if (!len || *len == 0 || *len > kMaxSessionNameCodePoints) {
            deferredFailure = ShutdownReason::Error;
            return result;
        }
        GetWorld().MarkPersistent(gameObject);
    }
    if (mode == GameMode::Shared && !HasCompleteAuthValues(args.auth)) {
        deferredFailure = ShutdownReason::InvalidAuthentication;  // nothing is sent
        return result;
    }
    if (!fromLobby) {
        if (!OpenLink()) {
            deferredFailure = ShutdownReason::Error;
            return result;
        }
        connectPending = true;
    }
    state = State::Connecting;
    connectStartUs = GetWorld().GetTime().UnscaledTimeUs();
    Writer w = BeginMessage(lobby ? Msg::JoinLobby : Msg::Start);
    if (lobby) {
        w.Str(args.customLobbyName);
    } else {
        w.Str(args.sessionName);
        w.Bool(args.mayCreate);
        w.I32(args.playerCount.value_or(defaultMaxPlayers));
        w.Str(args.customLobbyName);
        WriteSceneRef(w, args.scene);
        w.U32(static_cast<uint32_t>(std::clamp(tickRate, 1, 1000)));
    }
    EndMessage();
    return result;
}

bool NetworkRunner::OpenLink() {
    if (mode == GameMode::Single) {
        privateService = InProcSessionService::MakePrivate();
        link = privateService->OpenLink();
        return true;
    }
    auto& env = GetWorld().State<NetworkEnvironment>();
    if (env.openLink) {
        link = env.openLink();
        return link != nullptr;
    }
    if (!env.service) {
        InProcOptions o;
        o.pumpedByRunners = true;
        env.service = std::make_shared<InProcSessionService>(std::move(o));
    }
    link = env.service->OpenLink();
    return true;
}

void NetworkRunner::Complete(StartResult r) {
    if (!pendingResult) return;
    auto pending = std::move(*pendingResult);
    pendingResult.reset();
    pending.Complete(r);
}

void NetworkRunner::Fail(ShutdownReason reason, std::optional<ConnectFailedReason> connectFailed) {
    if (state == State::Down) return;
    if (connectFailed) {
        Raise([&](INetCallbacks& c) { c.OnConnectFailed(*this, *connectFailed); });
        if (state == State::Down) return;
    }
    Complete({false, reason});
    Shutdown(reason, false);
}

void NetworkRunner::Shutdown(ShutdownReason reason, bool destroyObject) {
    if (state != State::Down) {
        if (link) {
            if (state != State::Idle && !connectPending) {
                std::vector<uint8_t> packet;
                auto msg = Message(Msg::Leave);
                Writer w(msg);
                w.U8(static_cast<uint8_t>(reason));
                AppendMessage(packet, msg);
                link->Send(std::move(packet));
            }
            link->Close();
            link->EndFrame();
        }
        state = State::Down;
        Teardown();
        Complete({false, reason});
        Raise([&](INetCallbacks& c) { c.OnShutdown(*this, reason); });
        silenced = true;
    }
    if (destroyObject && gameObject && !IsDead()) GetWorld().Destroy(gameObject);
}

void NetworkRunner::Teardown() {
    auto all = objects;
    objects.clear();
    orderDirty = true;
    for (auto& [id, ref] : all) {
        NetworkObject* o = ref.Get();
        if (!o) continue;
        o->entered = false;
        o->attached = false;
        for (auto& b : o->behaviours)
            if (auto* nb = b.Get()) nb->entered = false;
        o->runner.Reset();
        o->runnerPtr = nullptr;
        if (!o->sceneObject && o->groupRoot == o->id && o->gameObject) GetWorld().Destroy(o->gameObject);
    }
    for (auto& ref : sceneObjects)
        if (NetworkObject* o = ref.Get()) {
            o->entered = o->attached = false;
            o->runner.Reset();
            o->runnerPtr = nullptr;
        }
    sceneObjects.clear();
    players.clear();
    playerObjects.clear();
    stream.clear();
    dirty.clear();
    pendingDespawns.clear();
    pendingReleases.clear();
    transforms.clear();
    localPlayer = PlayerRef::None;
    cloudReady = connected = false;
}

bool NetworkRunner::IsRunning() const {
    switch (state) {
        case State::Connecting: return !lobbyStart;
        case State::Joined:
        case State::Loading:
        case State::AwaitSnapshot:
        case State::Running: return true;
        default: return false;
    }
}

bool NetworkRunner::IsConnectedToServer() const { return connected && IsRunning() && state != State::Connecting; }

std::vector<PlayerRef> NetworkRunner::ActivePlayers() const {
    std::vector<PlayerRef> out;
    for (auto& [ref, id] : players) out.push_back(ref);
    return out;
}

std::optional<PlayerIdentity> NetworkRunner::GetPlayerIdentity(PlayerRef player) const {
    auto it = players.find(player);
    if (it == players.end()) return std::nullopt;
    return it->second;
}

PlayerRef NetworkRunner::MasterPlayer() const { return players.empty() ? PlayerRef::None : players.begin()->first; }

double NetworkRunner::GetPlayerRtt(PlayerRef player) const {
    if (!link || player != localPlayer || !localPlayer.IsRealPlayer()) return 0;
    return link->RttSeconds();
}

uint64_t NetworkRunner::BytesSent() const { return link ? link->BytesSent() : 0; }

// ---------------------------------------------------------------------------
// Frame steps

void NetworkRunner::CommitStep() {
    if (state != State::Loading || !sceneLoad || !sceneLoad->IsDone()) return;
    auto load = std::move(sceneLoad);
    sceneLoad.reset();
    if (load->Cancelled()) {
        GetWorld().GetLog().Error("Network: the session's scene could not be loaded");
        Fail(ShutdownReason::Error, std::nullopt);
        return;
    }
    Raise([&](INetCallbacks& c) { c.OnSceneLoadDone(*this); });
    if (state != State::Loading) return;
    AttachSceneObjects();
    SendSceneReady();
}

void NetworkRunner::ReceiveAndTick() {
    if (deferredFailure) {
        auto reason = *deferredFailure;
        deferredFailure.reset();
        Fail(reason, std::nullopt);
    }
    if (state == State::Down || !link) return;
    World& world = GetWorld();
    link->BeginFrame(world.GetTime().FrameCount(), world.GetTime().UnscaledTimeUs());
    ApplyPendingDespawns();
    if (pendingList && state == State::Lobby && world.GetTime().FrameCount() > lobbyJoinedFrame) {
        sessionList = std::move(*pendingList);
        pendingList.reset();
        Raise([&](INetCallbacks& c) { c.OnSessionListUpdated(*this, sessionList); });
    }
    std::vector<uint8_t> packet;
    while (Alive() && link && link->Poll(packet)) {
        bool whole = ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) {
            if (!Alive()) return;
            Handle(kind, body);
            if (Alive()) ApplyPendingDespawns();
        });
        if (!whole && Alive()) GetWorld().GetLog().Error("Network: a malformed packet was cut short");
    }
    if (state == State::Connecting &&
        world.GetTime().UnscaledTimeUs() - connectStartUs > kConnectTimeoutUs) {
        Fail(ShutdownReason::CloudTimeout, ConnectFailedReason::Timeout);
    }
    if (Alive() && state == State::Running) RunTicks();
}

void NetworkRunner::RunTicks() {
    tickUs = std::max<int64_t>(1, std::llround(1e6 / sessionTickRate));
    tickAccumulatorUs += FrameDeltaUs(GetWorld());
    int done = 0;
    while (tickAccumulatorUs >= tickUs && done < kMaxTicksPerFrame && state == State::Running) {
        tickAccumulatorUs -= tickUs;
        ++done;
        tickInput.Clear();
        tickInputValid = false;
        if (provideInput && localPlayer.IsRealPlayer()) {
            Raise([&](INetCallbacks& c) { c.OnInput(*this, tickInput); });
            if (!Alive()) return;
            if (tickInput.IsSet()) tickInputValid = true;
            else Raise([&](INetCallbacks& c) { c.OnInputMissing(*this, localPlayer, tickInput); });
        }
        passOrder = Ordered();
        for (auto& [id, obj] : passOrder) {
            if (obj->IsDead() || !obj->entered) continue;  // an earlier behaviour may have ended it
            for (size_t i = 0; i < obj->live.size(); ++i) {
                NetworkBehaviour* nb = obj->live[i];
                if (nb && nb->inPasses && !nb->IsDead() && nb->entered && nb->IsActiveAndEnabled())
                    nb->FixedUpdateNetwork();
                if (!Alive()) return;
            }
        }
        ++tick;
        ApplyPendingDespawns();
    }
    if (tickAccumulatorUs >= tickUs) tickAccumulatorUs %= tickUs;  // the rest is dropped
    tickInputValid = false;
}

void NetworkRunner::RenderStep() {
    if (state != State::Running) return;
    const int64_t frameUs = FrameDeltaUs(GetWorld());
    const double dt = frameUs * 1e-6;
    const double ticks = static_cast<double>(frameUs) / static_cast<double>(tickUs);
    std::erase_if(transforms, [](const Ref<NetworkTransform>& t) { return !t; });
    for (auto& ref : transforms) {
        NetworkTransform* t = ref.Get();
        if (!t || !t->entered) continue;
        if (!t->HasStateAuthority()) t->RenderProxy(ticks);
        t->TrackMotion(dt);
    }
    passOrder = Ordered();
    for (auto& [id, obj] : passOrder) {
        if (obj->IsDead() || !obj->entered) continue;
        for (size_t i = 0; i < obj->live.size(); ++i) {
            NetworkBehaviour* nb = obj->live[i];
            if (nb && nb->inPasses && !nb->IsDead() && nb->entered && nb->IsActiveAndEnabled()) nb->Render();
            if (!Alive()) return;
        }
    }
}

void NetworkRunner::SendStep() {
    if (deferredFailure) {
        auto reason = *deferredFailure;
        deferredFailure.reset();
        Fail(reason, std::nullopt);
    }
    if (state == State::Down || !link) return;
    ApplyPendingDespawns();
    if (connectPending) {
        connectPending = false;
        ConnectRequest req;
        req.region = args.appSettings.fixedRegion;
        std::transform(req.region.begin(), req.region.end(), req.region.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        req.appVersion = appVersion;
        req.identity = localIdentity;
        if (req.identity.userName.empty()) req.identity.userName = args.auth.Get("username").value_or("");
        if (mode == GameMode::Shared) req.auth = args.auth;
        link->Connect(req);
        if (mode == GameMode::Shared) Raise([&](INetCallbacks& c) { c.OnConnectRequest(*this); });
        if (!Alive()) return;
    }
    if (sceneLoadQueued) StartSceneLoad();
    if (!Alive()) return;
    Flush();
    if (link) link->EndFrame();
}

// ---------------------------------------------------------------------------
// Outgoing

void NetworkRunner::MarkDirty(NetworkBehaviour& b) {
    if (b.dirtyQueued) return;
    b.dirtyQueued = true;
    dirty.emplace_back(&b);
}

Writer NetworkRunner::BeginMessage(Msg kind) {
    messageStart = arena.size();
    arena.push_back(static_cast<uint8_t>(kind));
    return Writer(arena);
}

void NetworkRunner::EndMessage() { stream.push_back({messageStart, arena.size() - messageStart, 0}); }

void NetworkRunner::Queue(const std::vector<uint8_t>& msg) {
    stream.push_back({arena.size(), msg.size(), 0});
    arena.insert(arena.end(), msg.begin(), msg.end());
}

const std::vector<std::pair<NetworkId, NetworkObject*>>& NetworkRunner::Ordered() {
    if (orderDirty) {
        ordered.clear();
        for (auto& [id, ref] : objects)
            if (NetworkObject* o = ref.Get()) ordered.emplace_back(id, o);
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        orderDirty = false;
    }
    return ordered;
}

void NetworkRunner::SerializePending() {
    for (size_t i = 0; i < stream.size(); ++i) {
        if (!stream[i].spawnRoot) continue;
        NetworkObject* root = FindObject(stream[i].spawnRoot);
        stream[i].spawnRoot = 0;
        if (!root || !root->spawnUnsent) continue;
        size_t start = arena.size();
        EncodeSpawn(*root);
        stream[i].offset = start;
        stream[i].size = arena.size() - start;
    }
    if (dirty.empty()) return;
    auto list = std::move(dirty);
    dirty.clear();
    for (auto& ref : list) {
        NetworkBehaviour* b = ref.Get();
        if (!b) continue;
        b->dirtyQueued = false;
        NetworkObject* o = b->object.Get();
        if (!o || !o->entered || o->runnerPtr != this || !o->HasStateAuthority()) continue;
        EncodeDelta(*b, b->fullPending);
        b->fullPending = false;
    }
    list.clear();
    if (dirty.empty()) dirty.swap(list);  // keep the capacity
}

void NetworkRunner::EncodeSpawn(NetworkObject& root) {
    arena.push_back(static_cast<uint8_t>(Msg::Spawn));
    Writer w(arena);
    w.U32(root.id);
    w.Str(root.templatePath);
    const Transform& t = root.GetTransform();
    w.Vec3(t.Position());
    w.Quat(t.Rotation());
    w.VarU(root.group.size());
    for (auto& ref : root.group) {
        NetworkObject* m = ref.Get();
        w.U32(m ? m->id : 0);
        w.Ref(m ? m->inputAuthority : PlayerRef::None);
        if (!m) {
            w.VarU(0);
            continue;
        }
        m->spawnUnsent = false;
        w.VarU(m->behaviours.size());
        for (auto& bref : m->behaviours) {
            NetworkBehaviour* b = bref.Get();
            if (!b) {
                w.VarU(0);
                continue;
            }
            w.VarU(b->properties.size());
            for (NetPropertyBase* p : b->properties) {
                scratch.clear();
                p->Encode(scratch);
                w.Bytes(scratch);
                p->MarkSent();
            }
            b->fullPending = false;
        }
    }
}

void NetworkRunner::EncodeDelta(NetworkBehaviour& b, bool full) {
    size_t n = 0;
    for (NetPropertyBase* p : b.properties)
        if (full || p->ChangedSinceSent()) ++n;
    if (n == 0) return;
    NetworkObject* o = b.object.Get();
    Writer w = BeginMessage(Msg::Delta);
    w.VarU(o->id);
    w.VarU(static_cast<uint64_t>(b.index));
    w.VarU(n);
    for (size_t i = 0; i < b.properties.size(); ++i) {
        NetPropertyBase* p = b.properties[i];
        if (!full && !p->ChangedSinceSent()) continue;
        w.VarU(i);
        scratch.clear();
        p->Encode(scratch);
        w.Bytes(scratch);
        p->MarkSent();
    }
    EndMessage();
}

void NetworkRunner::SendPoses() {
    poseBatch.clear();
    size_t count = 0;
    int64_t previous = 0;
    for (auto& ref : transforms) {
        NetworkTransform* t = ref.Get();
        if (!t || !t->entered || !t->HasStateAuthority()) continue;
        NetworkObject* o = t->object.Get();
        if (!o || o->spawnUnsent) continue;
        NetPose pose = t->CapturePose();
        pose.teleportCount = t->teleportCount;
        scratch.clear();
        Writer pw(scratch);
        WritePose(pw, pose);
        if (scratch == t->lastSent) {
            // A pose at rest goes a few more times, then now and then: the
            // pose channel loses packets, and the last one must arrive.
            if (t->settleFrames >= kPoseSettleFrames + kPoseRefreshFrames) t->settleFrames = kPoseSettleFrames;
            if (t->settleFrames++ >= kPoseSettleFrames && t->settleFrames < kPoseSettleFrames + kPoseRefreshFrames)
                continue;
        } else {
            t->settleFrames = 0;
            t->lastSent = scratch;
        }
        Writer bw(poseBatch);
        bw.VarU(ZigZag(static_cast<int64_t>(o->id) - previous));
        bw.Raw(scratch.data(), scratch.size());
        previous = o->id;
        ++count;
    }
    if (count == 0) return;
    Writer w = BeginMessage(Msg::Pose);
    w.U8(static_cast<uint8_t>(tick));
    w.VarU(count);
    w.Raw(poseBatch.data(), poseBatch.size());
    EndMessage();
}

void NetworkRunner::Flush() {
    SerializePending();
    if (state == State::Running) SendPoses();
    if (!pendingReleases.empty()) {
        auto list = std::move(pendingReleases);
        pendingReleases.clear();
        for (auto& ref : list) {
            NetworkObject* o = ref.Get();
            if (!o || !o->releasePending) continue;
            o->releasePending = false;
            if (!o->HasStateAuthority()) continue;
            Writer w = BeginMessage(Msg::ReleaseSA);
            w.U32(o->id);
            EndMessage();
            o->stateAuthority = PlayerRef::None;
            for (auto& b : o->behaviours)
                if (auto* nb = b.Get()) nb->StateAuthorityChanged();
        }
    }
    if (stream.empty() || !link) return;
    std::vector<uint8_t> packet;
    packet.reserve(arena.size() + stream.size() * 2);
    for (auto& item : stream)
        if (item.size) AppendMessage(packet, std::span<const uint8_t>(arena.data() + item.offset, item.size));
    stream.clear();
    arena.clear();
    link->Send(std::move(packet));
}

bool NetworkRunner::SendRpc(NetworkBehaviour& b, int rpcIndex, const std::vector<uint8_t>& payload, RpcInfo& info) {
    NetworkObject* o = b.object.Get();
    if (state != State::Running || !o || !o->entered) {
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
    Writer w = BeginMessage(Msg::Rpc);
    w.VarU(o->id);
    w.VarU(static_cast<uint64_t>(b.index));
    w.VarU(static_cast<uint64_t>(rpcIndex));
    w.Bytes(payload);
    EndMessage();
    info = RpcInfo{localPlayer, true, o->HasStateAuthority(), o->HasInputAuthority()};
    ++rpcDepth;
    return true;
}

// ---------------------------------------------------------------------------
// Authority

bool NetworkRunner::RequestStateAuthority(NetworkObject& obj) {
    if (state != State::Running || !obj.entered) return false;
    if (obj.HasStateAuthority()) {
        obj.releasePending = false;
        return true;
    }
    if (obj.requestPending) return true;
    SerializePending();
    obj.requestPending = true;
    Writer w = BeginMessage(Msg::RequestSA);
    w.U32(obj.id);
    EndMessage();
    return true;
}

void NetworkRunner::ReleaseStateAuthority(NetworkObject& obj) {
    if (state != State::Running || !obj.HasStateAuthority() || obj.releasePending) return;
    obj.releasePending = true;
    pendingReleases.emplace_back(&obj);
}

bool NetworkRunner::AssignInputAuthority(NetworkObject& obj, PlayerRef player) {
    if (state != State::Running || !obj.entered) return false;
    if (!obj.HasStateAuthority() && !obj.requestPending) return false;
    SerializePending();
    Writer w = BeginMessage(Msg::AssignIA);
    w.U32(obj.id);
    w.Ref(player);
    EndMessage();
    return true;
}

const NetworkInput* NetworkRunner::TickInputFor(const NetworkObject& obj) const {
    if (!tickInputValid || !localPlayer.IsRealPlayer() || obj.inputAuthority != localPlayer) return nullptr;
    return &tickInput;
}

// ---------------------------------------------------------------------------
// Objects

NetworkObject* NetworkRunner::FindObject(NetworkId id) const {
    if (!orderDirty) {  // the sorted list is compact; the map is only for when it is being rebuilt
        auto it = std::lower_bound(ordered.begin(), ordered.end(), id,
                                   [](const auto& e, NetworkId v) { return e.first < v; });
        return it != ordered.end() && it->first == id && !it->second->IsDead() ? it->second : nullptr;
    }
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second.Get();
}

std::vector<NetworkObject*> NetworkRunner::CollectGroup(GameObject& root) const {
    std::vector<NetworkObject*> found;
    Walk(root, [&](GameObject& o) {
        if (auto* no = o.GetComponent<NetworkObject>()) found.push_back(no);
    });
    return found;
}

void NetworkRunner::CollectBehaviours(NetworkObject& obj) {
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
                if (auto* t = dynamic_cast<NetworkTransform*>(b)) {
                    RegisterTransform(*t);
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
    if (id == 0 || objects.count(id)) {
        GetWorld().GetLog().Error("Network: object id " + std::to_string(id) + " is already in use");
        return false;
    }
    obj.runner.Reset(this);
    obj.runnerPtr = this;
    obj.id = id;
    obj.attached = true;
    obj.requestPending = obj.releasePending = obj.despawnPending = false;
    objects[id] = Ref<NetworkObject>(&obj);
    orderDirty = true;
    CollectBehaviours(obj);
    return true;
}

void NetworkRunner::RegisterTransform(NetworkTransform& t) {
    for (auto& r : transforms)
        if (r.Get() == &t) return;
    transforms.emplace_back(&t);
}

void NetworkRunner::Enter(NetworkObject& obj) {
    obj.entered = true;
    for (auto& b : obj.behaviours)
        if (auto* nb = b.Get()) nb->entered = true;
}

void NetworkRunner::SpawnedHooks(NetworkObject& obj) {
    auto list = obj.behaviours;
    for (auto& b : list) {
        NetworkBehaviour* nb = b.Get();
        if (nb && nb->entered) nb->Spawned();
        if (!Alive()) return;
    }
}

bool NetworkRunner::ApplyState(NetworkObject& obj, const ObjectState& st) {
    bool ok = true;
    for (size_t bi = 0; bi < st.size() && bi < obj.behaviours.size(); ++bi) {
        NetworkBehaviour* b = obj.behaviours[bi].Get();
        if (!b) continue;
        for (size_t pi = 0; pi < st[bi].size() && pi < b->properties.size(); ++pi)
            if (!b->properties[pi]->Decode(st[bi][pi])) ok = false;
    }
    if (!ok) GetWorld().GetLog().Warn("Network: a malformed value of " + obj.gameObject->Name() + " was refused");
    return ok;
}

NetworkId NetworkRunner::TakeId() {
    NetworkId id = 0;
    while (!idBlocks.empty()) {
        auto& [next, end] = idBlocks.front();
        if (next < end) {
            id = next++;
            break;
        }
        idBlocks.erase(idBlocks.begin());
    }
    uint64_t left = 0;
    for (auto& [next, end] : idBlocks) left += end - next;
    if (left < kIdBlockRefill && !idBlockRequested) {
        idBlockRequested = true;
        BeginMessage(Msg::IdBlockRequest);
        EndMessage();
    }
    return id;
}

NetworkObject* NetworkRunner::Spawn(const std::string& templatePath, Vector3 position, Quaternion rotation,
                                    PlayerRef inputAuthority, const OnBeforeSpawned& onBeforeSpawned) {
    World& world = GetWorld();
    if (state != State::Running) {
        world.GetLog().Error("Network: " + templatePath + " was not spawned: the runner is not in a session");
        return nullptr;
    }
    GameObject* go = world.Instantiate(templatePath, position, rotation);
    if (!go) return nullptr;
    auto group = CollectGroup(*go);
    if (group.empty() || group.front()->gameObject != go) {
        world.GetLog().Error("Network: the template " + templatePath + " has no NetworkObject on its root");
        world.Destroy(go);
        return nullptr;
    }
    if (objects.size() + group.size() > kMaxObjectsPerSession) {
        world.GetLog().Error("Network: " + templatePath + " was not spawned: the session holds " +
                             std::to_string(kMaxObjectsPerSession) + " objects");
        world.Destroy(go);
        return nullptr;
    }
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
        m.sceneObject = false;
        m.groupRoot = ids[0];
        m.stateAuthority = localPlayer;
        m.inputAuthority = inputAuthority;
        m.spawnUnsent = true;
        m.templatePath = templatePath;
        root->group.emplace_back(&m);
        Enter(m);
    }
    Ref<NetworkObject> keep(root);
    stream.push_back({0, 0, ids[0]});
    if (onBeforeSpawned) onBeforeSpawned(*this, *root);
    for (NetworkObject* m : group) {
        if (!Alive()) return nullptr;
        if (Ref<NetworkObject>(m) && m->entered) SpawnedHooks(*m);
    }
    return keep.Get();
}

void NetworkRunner::Despawn(NetworkObject* obj) {
    if (!obj || obj->runner.Get() != this || !obj->entered || obj->despawnPending) return;
    obj->despawnPending = true;
    pendingDespawns.emplace_back(obj);
}

void NetworkRunner::ApplyPendingDespawns() {
    while (!pendingDespawns.empty()) {
        auto list = std::move(pendingDespawns);
        pendingDespawns.clear();
        for (auto& ref : list) {
            NetworkObject* o = ref.Get();
            if (!o || !o->entered || o->runner.Get() != this) continue;
            NetworkObject* root = FindObject(o->groupRoot);
            if (root && root->spawnUnsent) {
                if (root == o) {
                    // Never seen by anyone: it simply goes.
                    root->spawnUnsent = false;
                    DespawnLocal(*o, true);
                    continue;
                }
                SerializePending();
            }
            NetworkId id = o->id;
            DespawnLocal(*o, true);
            Writer w = BeginMessage(Msg::Despawn);
            w.U32(id);
            EndMessage();
            if (!Alive()) return;
        }
    }
}

void NetworkRunner::DespawnLocal(NetworkObject& obj, bool raiseHooks) {
    // The object and the members of its group under it.
    std::vector<Ref<NetworkObject>> going;
    Walk(*obj.gameObject, [&](GameObject& g) {
        if (auto* no = g.GetComponent<NetworkObject>())
            if (no->entered && no->runner.Get() == this && (no == &obj || no->groupRoot == obj.groupRoot))
                going.emplace_back(no);
    });
    if (raiseHooks)
        for (auto& r : going)
            if (NetworkObject* m = r.Get())
                for (auto& b : m->behaviours)
                    if (auto* nb = b.Get()) nb->Despawned();
    for (auto& r : going) {
        NetworkObject* m = r.Get();
        if (!m) continue;
        auto it = objects.find(m->id);
        if (it != objects.end() && it->second.Get() == m) {
            objects.erase(it);
            orderDirty = true;
        }
        for (auto p = playerObjects.begin(); p != playerObjects.end();) {
            if (p->second.Get() == m) p = playerObjects.erase(p);
            else ++p;
        }
        m->entered = m->attached = false;
        for (auto& b : m->behaviours)
            if (auto* nb = b.Get()) nb->entered = false;
    }
    if (!obj.gameObject || obj.gameObject->IsDead()) return;
    // Other objects parented under this one (a seated player) stay.
    std::vector<GameObject*> foreign;
    Walk(*obj.gameObject, [&](GameObject& g) {
        if (&g == obj.gameObject) return;
        if (auto* no = g.GetComponent<NetworkObject>())
            if (no->entered && no->groupRoot != obj.groupRoot) foreign.push_back(&g);
    });
    for (GameObject* g : foreign)
        if (!g->IsDead()) g->transform.SetParent(nullptr, true);
    GetWorld().Destroy(obj.gameObject);
}

bool NetworkRunner::Attach(NetworkObject* obj) {
    if (!obj) return false;
    if (obj->attached && obj->runner.Get() == this) return true;
    GetWorld().GetLog().Warn("Network: " + obj->gameObject->Name() +
                             " is not an object of the session's scene and was not attached");
    return false;
}

void NetworkRunner::Forget(NetworkObject& obj) {
    auto it = objects.find(obj.id);
    if (it != objects.end() && it->second.Get() == &obj) {
        objects.erase(it);
        orderDirty = true;
    }
    for (auto p = playerObjects.begin(); p != playerObjects.end();) {
        if (p->second.Get() == &obj) p = playerObjects.erase(p);
        else ++p;
    }
    obj.entered = obj.attached = false;
    for (auto& b : obj.behaviours)
        if (auto* nb = b.Get()) nb->entered = false;
}

bool NetworkRunner::SetPlayerObject(PlayerRef player, NetworkObject* obj) {
    if (state != State::Running || player != localPlayer) {
        GetWorld().GetLog().Warn("Network: only the local player's object can be set");
        return false;
    }
    if (obj && (obj->runner.Get() != this || !obj->entered)) return false;
    SerializePending();
    if (obj) playerObjects[player] = Ref<NetworkObject>(obj);
    else playerObjects.erase(player);
    Writer w = BeginMessage(Msg::SetPlayerObject);
    w.U32(obj ? obj->id : 0);
    EndMessage();
    return true;
}

Ref<NetworkObject> NetworkRunner::TryGetPlayerObject(PlayerRef player) const {
    auto it = playerObjects.find(player);
    return it == playerObjects.end() ? Ref<NetworkObject>() : it->second;
}

// ---------------------------------------------------------------------------
// Scene

void NetworkRunner::StartSceneLoad() {
    sceneLoadQueued = false;
    World& world = GetWorld();
    if (!sessionScene) {
        state = State::Loading;
        AttachSceneObjects();
        SendSceneReady();
        return;
    }
    Raise([&](INetCallbacks& c) { c.OnSceneLoadStart(*this); });
    if (!Alive()) return;
    state = State::Loading;
    NetworkSceneManager* manager = args.sceneManager.Get();
    sceneLoad = manager ? manager->LoadSessionScene(*sessionScene) : LoadSceneRef(world, *sessionScene);
    if (!sceneLoad) Fail(ShutdownReason::Error, std::nullopt);
}

void NetworkRunner::AttachSceneObjects() {
    World& world = GetWorld();
    SceneData* scene = world.ActiveSceneData();
    sceneObjects.clear();
    if (!scene) return;
    sceneHash = HashText(scene->path.empty() ? scene->name : scene->path);
    NetworkId next = 1;
    auto roots = scene->roots;
    for (Transform* r : roots) {
        Walk(*r->gameObject, [&](GameObject& g) {
            auto* no = g.GetComponent<NetworkObject>();
            if (!no) return;
            NetworkId id = next++;
            if (no->attached && no->runner.Get() && no->runner.Get() != this) return;
            if (id >= kFirstSpawnId) {
                world.GetLog().Error("Network: the scene holds too many networked objects");
                return;
            }
            if (!Register(*no, id)) return;
            no->sceneObject = true;
            no->groupRoot = 0;
            no->stateAuthority = no->inputAuthority = PlayerRef::None;
            sceneObjects.emplace_back(no);
        });
    }
}

void NetworkRunner::SendSceneReady() {
    std::vector<uint8_t> msg = Message(Msg::SceneReady);
    Writer w(msg);
    w.U32(sceneHash);
    std::vector<NetworkObject*> list;
    for (auto& r : sceneObjects)
        if (NetworkObject* o = r.Get()) list.push_back(o);
    w.VarU(list.size());
    for (NetworkObject* o : list) {
        w.U32(o->id);
        w.VarU(o->behaviours.size());
        for (auto& bref : o->behaviours) {
            NetworkBehaviour* b = bref.Get();
            w.VarU(b ? b->properties.size() : 0);
            if (!b) continue;
            for (NetPropertyBase* p : b->properties) {
                scratch.clear();
                p->Encode(scratch);
                w.Bytes(scratch);
            }
        }
    }
    Queue(std::move(msg));
    state = State::AwaitSnapshot;
}

// ---------------------------------------------------------------------------
// Incoming

void NetworkRunner::Handle(Msg kind, std::span<const uint8_t> body) {
    Reader r(body);
    switch (kind) {
        case Msg::HelloAck:
            cloudReady = true;
            if (mode == GameMode::Shared) Raise([&](INetCallbacks& c) { c.OnCustomAuthenticationResponse(*this); });
            return;
        case Msg::Refused: {
            auto reason = ReadReason(r).value_or(ShutdownReason::Error);
            if (link && link->ConnectionRefused()) return Fail(reason, ConnectFailedReason::Refused);
            return Fail(reason, ConnectFailureOf(reason));
        }
        case Msg::LobbyJoined:
            if (state != State::Connecting || !lobbyStart) return;
            state = State::Lobby;
            lobbyJoinedFrame = GetWorld().GetTime().FrameCount();
            Complete({true, ShutdownReason::Ok});
            return;
        case Msg::SessionList: {
            std::vector<SessionInfo> list(r.Count(100000));
            for (auto& s : list) {
                s.name = r.Str(1024);
                s.playerCount = r.I32();
                s.maxPlayers = r.I32();
                s.isValid = r.Bool();
                s.region = r.Str(64);
                s.sceneBuildIndex = r.I32();
            }
            if (!r.Ok() || (state != State::Lobby && state != State::Connecting)) return;
            if (state == State::Lobby && GetWorld().GetTime().FrameCount() > lobbyJoinedFrame) {
                pendingList.reset();
                sessionList = std::move(list);
                Raise([&](INetCallbacks& c) { c.OnSessionListUpdated(*this, sessionList); });
            } else {
                pendingList = std::move(list);  // after the join's continuation has run
            }
            return;
        }
        case Msg::Joined: return OnJoined(r);
        case Msg::StartFailed: return Fail(ReadReason(r).value_or(ShutdownReason::Error), std::nullopt);
        case Msg::IdBlock: {
            NetworkId base = r.U32();
            uint32_t count = r.U32();
            if (!r.Ok() || base < kFirstSpawnId || count == 0 || base > 0xFFFFFFFFu - count) return;
            idBlocks.emplace_back(base, base + count);
            idBlockRequested = false;
            return;
        }
        case Msg::Snapshot: return OnSnapshot(r);
        case Msg::Kick: {
            auto reason = ReadReason(r).value_or(ShutdownReason::DisconnectedByServerLogic);
            Raise([&](INetCallbacks& c) { c.OnDisconnectedFromServer(*this, reason); });
            if (Alive()) Shutdown(reason, false);
            return;
        }
        default: break;
    }
    if (state != State::Running) return;
    switch (kind) {
        case Msg::PlayerJoined: return OnPlayerJoinedMsg(r);
        case Msg::PlayerLeft: return OnPlayerLeftMsg(r);
        case Msg::Spawn: return OnSpawnMsg(r);
        case Msg::Despawn: {
            NetworkId id = r.U32();
            if (NetworkObject* o = r.Ok() ? FindObject(id) : nullptr) DespawnLocal(*o, true);
            return;
        }
        case Msg::Delta: return OnDeltaMsg(r);
        case Msg::Pose: return OnPoseMsg(r);
        case Msg::Rpc: return OnRpcMsg(r);
        case Msg::Authority: return OnAuthorityMsg(r);
        case Msg::PlayerObject: {
            PlayerRef ref = r.Ref();
            NetworkId id = r.U32();
            if (!r.Ok()) return;
            if (NetworkObject* o = id ? FindObject(id) : nullptr) playerObjects[ref] = Ref<NetworkObject>(o);
            else playerObjects.erase(ref);
            return;
        }
        default: return;
    }
}

void NetworkRunner::OnJoined(Reader& r) {
    PlayerRef ref = r.Ref();
    std::string name = r.Str(1024);
    std::string region = r.Str(64);
    int32_t maxPlayers = r.I32();
    auto scene = ReadSceneRef(r);
    uint32_t rate = r.U32();
    PlayerIdentity identity = ReadIdentity(r);
    if (!r.Ok() || state != State::Connecting || lobbyStart) return;
    localPlayer = ref;
    localIdentityAsSeen = identity;
    session.name = name;
    session.region = region;
    session.maxPlayers = maxPlayers;
    session.playerCount = 1;
    session.isValid = true;
    session.sceneBuildIndex = scene && std::holds_alternative<int>(*scene) ? std::get<int>(*scene) : -1;
    if (args.scene && scene && *args.scene != *scene)
        GetWorld().GetLog().Info("Network: joining " + name + ", which plays another scene than the one asked for");
    sessionScene = scene;
    sessionTickRate = static_cast<int>(std::clamp<uint32_t>(rate, 1, 1000));
    state = State::Joined;
    connected = mode == GameMode::Shared;
    if (connected) Raise([&](INetCallbacks& c) { c.OnConnectedToServer(*this); });
    if (!Alive()) return;
    Complete({true, ShutdownReason::Ok});
    sceneLoadQueued = true;  // at the end of this frame, once the start's continuation has run
}

void NetworkRunner::OnSnapshot(Reader& r) {
    if (state != State::AwaitSnapshot) return;
    World& world = GetWorld();
    std::map<PlayerRef, PlayerIdentity> others;
    size_t n = r.Count(100000);
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        PlayerRef ref = r.Ref();
        others[ref] = ReadIdentity(r);
    }
    auto applyPose = [&](NetworkObject& o, std::span<const uint8_t> poseBytes) {
        if (poseBytes.empty()) return;
        Reader pr(poseBytes);
        uint8_t t = pr.U8();
        NetPose pose = ReadPose(pr);
        if (!pr.Ok()) return;
        if (NetworkTransform* nt = o.netTransform.Get()) nt->Received(t, pose);
    };
    // Scene objects with the state the session keeps.
    n = r.Count(kMaxObjectsPerSession);
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        NetworkId id = r.U32();
        PlayerRef sa = r.Ref(), ia = r.Ref();
        ObjectState st = ReadState(r);
        auto pose = r.Bytes();
        NetworkObject* o = r.Ok() ? FindObject(id) : nullptr;
        if (!o || !o->sceneObject) continue;
        o->stateAuthority = sa;
        o->inputAuthority = ia;
        ApplyState(*o, st);
        applyPose(*o, pose);
    }
    n = r.Count(kFirstSpawnId);
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        NetworkId id = r.U32();
        NetworkObject* o = r.Ok() ? FindObject(id) : nullptr;
        if (!o || !o->sceneObject) continue;
        objects.erase(id);
        orderDirty = true;
        o->attached = false;
        o->runner.Reset();
        o->runnerPtr = nullptr;
        world.Destroy(o->gameObject);
    }
    // Spawned objects already in the session.
    n = r.Count(kMaxObjectsPerSession);
    for (size_t gi = 0; gi < n && r.Ok(); ++gi) {
        NetworkId rootId = r.U32();
        std::string path = r.Str(1024);
        Vector3 pos = r.Vec3();
        Quaternion rot = r.Quat();
        size_t m = r.Count(kMaxObjectsPerSession);
        struct MemberState {
            NetworkId id;
            bool present;
            PlayerRef sa, ia;
            ObjectState st;
            std::vector<uint8_t> pose;
        };
        std::vector<MemberState> members(m);
        for (auto& ms : members) {
            ms.id = r.U32();
            ms.present = r.Bool();
            if (!ms.present) continue;
            ms.sa = r.Ref();
            ms.ia = r.Ref();
            ms.st = ReadState(r);
            auto p = r.Bytes();
            ms.pose.assign(p.begin(), p.end());
        }
        if (!r.Ok()) break;
        GameObject* go = world.Instantiate(path, pos, rot);
        if (!go) continue;
        auto group = CollectGroup(*go);
        if (group.size() != members.size() || members.empty() || members.front().id != rootId) {
            world.GetLog().Error("Network: " + path + " does not match the session's copy");
            world.Destroy(go);
            continue;
        }
        NetworkObject* root = group.front();
        std::vector<GameObject*> gone;
        for (size_t i = 0; i < group.size(); ++i) {
            NetworkObject& no = *group[i];
            if (!members[i].present) {
                gone.push_back(no.gameObject);
                continue;
            }
            if (!Register(no, members[i].id)) continue;
            no.sceneObject = false;
            no.groupRoot = rootId;
            no.templatePath = path;
            no.stateAuthority = members[i].sa;
            no.inputAuthority = members[i].ia;
            root->group.emplace_back(&no);
            ApplyState(no, members[i].st);
            applyPose(no, members[i].pose);
        }
        for (GameObject* g : gone) world.Destroy(g);
    }
    size_t po = r.Count(100000);
    std::vector<std::pair<PlayerRef, NetworkId>> playerObjectIds;
    for (size_t i = 0; i < po && r.Ok(); ++i) {
        PlayerRef ref = r.Ref();
        playerObjectIds.emplace_back(ref, r.U32());
    }
    if (!r.Ok()) {
        world.GetLog().Error("Network: the session's snapshot was malformed");
        Fail(ShutdownReason::Error, std::nullopt);
        return;
    }
    for (auto& [ref, id] : playerObjectIds)
        if (NetworkObject* o = FindObject(id)) playerObjects[ref] = Ref<NetworkObject>(o);
    players = others;
    players[localPlayer] = localIdentityAsSeen;
    session.playerCount = static_cast<int>(players.size());
    state = State::Running;
    tickAccumulatorUs = 0;
    std::vector<NetworkId> ids;
    for (auto& [id, ref] : Ordered()) ids.push_back(id);
    for (NetworkId id : ids)
        if (NetworkObject* o = FindObject(id)) Enter(*o);
    for (NetworkId id : ids) {
        if (NetworkObject* o = FindObject(id)) SpawnedHooks(*o);
        if (!Alive()) return;
    }
    for (auto& [ref, identity] : others) {
        AnnounceJoin(ref);
        if (!Alive()) return;
    }
    AnnounceJoin(localPlayer);
}

void NetworkRunner::AnnounceJoin(PlayerRef player) {
    std::vector<NetworkId> ids;
    for (auto& [id, ref] : Ordered()) ids.push_back(id);
    for (NetworkId id : ids) {
        NetworkObject* o = FindObject(id);
        if (!o || !o->entered) continue;
        auto list = o->behaviours;
        for (auto& b : list) {
            if (auto* nb = b.Get()) nb->PlayerJoined(player);
            if (!Alive()) return;
        }
    }
    Raise([&](INetCallbacks& c) { c.OnPlayerJoined(*this, player); });
}

void NetworkRunner::OnPlayerJoinedMsg(Reader& r) {
    PlayerRef ref = r.Ref();
    PlayerIdentity identity = ReadIdentity(r);
    if (!r.Ok() || !ref.IsRealPlayer() || players.count(ref)) return;
    players[ref] = identity;
    session.playerCount = static_cast<int>(players.size());
    AnnounceJoin(ref);
}

void NetworkRunner::OnPlayerLeftMsg(Reader& r) {
    PlayerRef ref = r.Ref();
    if (!r.Ok() || !players.count(ref)) return;
    std::vector<NetworkId> ids;
    for (auto& [id, o] : Ordered()) ids.push_back(id);
    for (NetworkId id : ids) {
        NetworkObject* o = FindObject(id);
        if (!o || !o->entered) continue;
        auto list = o->behaviours;
        for (auto& b : list) {
            if (auto* nb = b.Get()) nb->PlayerLeft(ref);
            if (!Alive()) return;
        }
    }
    Raise([&](INetCallbacks& c) { c.OnPlayerLeft(*this, ref); });
    if (!Alive()) return;
    auto list = Ordered();
    for (auto& [id, o] : list) {
        if (o->IsDead()) continue;
        bool saChanged = o->stateAuthority == ref;
        if (saChanged) o->stateAuthority = PlayerRef::None;
        if (o->inputAuthority == ref) o->inputAuthority = PlayerRef::None;
        if (saChanged)
            for (auto& b : o->behaviours)
                if (auto* nb = b.Get()) nb->StateAuthorityChanged();
    }
    playerObjects.erase(ref);
    players.erase(ref);
    session.playerCount = static_cast<int>(players.size());
}

void NetworkRunner::OnSpawnMsg(Reader& r) {
    World& world = GetWorld();
    PlayerRef source = r.Ref();
    NetworkId rootId = r.U32();
    std::string path = r.Str(1024);
    Vector3 pos = r.Vec3();
    Quaternion rot = r.Quat();
    size_t n = r.Count(kMaxObjectsPerSession);
    struct MemberState {
        NetworkId id;
        PlayerRef ia;
        ObjectState st;
    };
    std::vector<MemberState> members(n);
    for (auto& m : members) {
        m.id = r.U32();
        m.ia = r.Ref();
        m.st = ReadState(r);
    }
    if (!r.Ok() || members.empty() || objects.count(rootId)) return;
    GameObject* go = world.Instantiate(path, pos, rot);
    if (!go) return;
    auto group = CollectGroup(*go);
    if (group.size() != members.size()) {
        world.GetLog().Error("Network: the spawned " + path + " does not match its template here");
        world.Destroy(go);
        return;
    }
    NetworkObject* root = group.front();
    for (size_t i = 0; i < group.size(); ++i) {
        NetworkObject& no = *group[i];
        if (!Register(no, members[i].id)) continue;
        no.sceneObject = false;
        no.groupRoot = rootId;
        no.templatePath = path;
        no.stateAuthority = source;
        no.inputAuthority = members[i].ia;
        root->group.emplace_back(&no);
        ApplyState(no, members[i].st);
    }
    for (NetworkObject* no : group)
        if (no->attached) Enter(*no);
    for (NetworkObject* no : group) {
        if (Ref<NetworkObject>(no) && no->entered) SpawnedHooks(*no);
        if (!Alive()) return;
    }
}

void NetworkRunner::OnDeltaMsg(Reader& r) {
    auto id = static_cast<NetworkId>(r.VarU());
    size_t beh = r.Count(kMaxBehavioursPerObject);
    size_t n = r.Count(kMaxPropertiesPerBehaviour);
    NetworkObject* o = r.Ok() ? FindObject(id) : nullptr;
    if (!o || beh >= o->live.size()) return;
    NetworkBehaviour* b = o->live[beh];
    if (!b || b->IsDead()) return;
    bool ok = true;
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        size_t p = r.Count(kMaxPropertiesPerBehaviour);
        auto bytes = r.Bytes();
        if (!r.Ok()) break;
        if (p < b->properties.size() && !b->properties[p]->Decode(bytes)) ok = false;
    }
    if (!ok || !r.Ok())
        b->LogNet(LogLevel::Warning, "a malformed value from the session was refused");
}

void NetworkRunner::OnPoseMsg(Reader& r) {
    uint8_t senderTick = r.U8();
    size_t n = r.Count(kMaxObjectsPerSession);
    int64_t id = 0;
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        id += UnZigZag(r.VarU());
        NetPose pose = ReadPose(r);
        if (!r.Ok() || id <= 0 || id > 0xFFFFFFFFll) return;
        NetworkObject* o = FindObject(static_cast<NetworkId>(id));
        if (!o || o->HasStateAuthority()) continue;
        if (NetworkTransform* t = o->netTransform.Get()) t->Received(senderTick, pose);
    }
}

void NetworkRunner::OnRpcMsg(Reader& r) {
    auto id = static_cast<NetworkId>(r.VarU());
    size_t beh = r.Count(kMaxBehavioursPerObject);
    size_t rpcIndex = r.Count(1u << 16);
    RpcInfo info;
    info.source = r.Ref();
    info.isLocal = false;
    info.sourceHeldStateAuthority = r.Bool();
    info.sourceHeldInputAuthority = r.Bool();
    auto args = r.Bytes();
    NetworkObject* o = r.Ok() ? FindObject(id) : nullptr;
    if (!o || !o->entered || beh >= o->behaviours.size()) return;  // gone: dropped silently
    NetworkBehaviour* b = o->behaviours[beh].Get();
    if (!b || rpcIndex >= b->rpcs.size()) return;
    std::string name = b->rpcs[rpcIndex].name;
    if (args.size() > kMaxRpcPayloadBytes) {
        b->LogNet(LogLevel::Error, name + " from the session was dropped: it is over the limits");
        return;
    }
    if (rpcDepth >= kMaxRpcDepth) return;
    Reader ar(args);
    ++rpcDepth;
    bool ok = b->rpcs[rpcIndex].invoke(*b, ar, info, this);
    --rpcDepth;
    if (!ok) b->LogNet(LogLevel::Error, name + " from the session was dropped: its arguments are malformed or over the limits");
}

void NetworkRunner::OnAuthorityMsg(Reader& r) {
    NetworkId id = r.U32();
    PlayerRef sa = r.Ref(), ia = r.Ref();
    NetworkObject* o = r.Ok() ? FindObject(id) : nullptr;
    if (!o) return;
    bool saChanged = o->stateAuthority != sa;
    if (o->releasePending && sa != localPlayer) o->releasePending = false;
    o->stateAuthority = sa;
    o->inputAuthority = ia;
    if (sa == localPlayer && localPlayer.IsRealPlayer()) {
        o->requestPending = false;
        if (saChanged)
            // This peer's copy is now the shared one: send all of it.
            for (auto& b : o->behaviours)
                if (auto* nb = b.Get()) {
                    nb->fullPending = true;
                    MarkDirty(*nb);
                }
    }
    if (saChanged)
        for (auto& b : o->behaviours)
            if (auto* nb = b.Get()) nb->StateAuthorityChanged();
}

}  // namespace plat::net
