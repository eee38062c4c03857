/*
 * Moves one runner through connecting and into a lobby or a session, with `state` deciding which
 * requests and answers are accepted. Begin validates a start and opens the transport without
 * sending anything; ConnectIfDue sends the connect request once, and EnterLobby or ApplyJoined
 * takes the answer, told apart by lobbyStart. Once the caller's result is stored, a failure in
 * Begin is parked for TakeDeferredFailure instead of completing the result there. A session
 * started from a joined lobby reuses the open transport and its mode.
 */
#include "platform/net/SessionLink.h"

#include <algorithm>
#include <cctype>

#include "platform/core/World.h"
#include "platform/net/InProcService.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/Replicator.h"

namespace plat::net {

namespace {
constexpr int64_t kConnectTimeoutUs = 10'000'000;
}  // namespace

// ---------------------------------------------------------------------------
// Starting

bool SessionLink::Begin(bool lobby, StartArgs a, World& world, GameObject& runnerObject,
                        Async<StartResult>& result) {
    // The two refusals below complete the caller's own result and leave pendingResult alone, so a
    // start already under way keeps its waiter.
    if (state == State::Down) {
        result.Complete({false, ShutdownReason::Error});
        return false;
    }
    bool fromLobby = state == State::Lobby && !lobby;
    if (state != State::Idle && !fromLobby) {
        result.Complete({false, ShutdownReason::AlreadyRunning});
        return false;
    }
    pendingResult = result;
    lobbyStart = lobby;
    // Read before `args` takes over `a`. From a lobby the mode stays Shared, because the transport
    // already leads to the shared service; that is also why Single is refused next.
    if (!fromLobby) mode = lobby ? GameMode::Shared : a.mode;
    if (fromLobby && a.mode == GameMode::Single) {
        Defer(ShutdownReason::Error);
        return false;
    }
    args = std::move(a);
    if (!lobby) {
        auto len = Utf8Length(args.sessionName);
        // The limit counts code points, not bytes, and a name with no determinable length is
        // refused like an empty one.
        if (!len || *len == 0 || *len > kMaxSessionNameCodePoints) {
            Defer(ShutdownReason::Error);
            return false;
        }
        world.MarkPersistent(&runnerObject);
    }
    if (mode == GameMode::Shared && !authRequirements.IsMetBy(args.auth)) {
        Defer(ShutdownReason::InvalidAuthentication);  // nothing is sent
        return false;
    }
    // From a lobby connectPending is not set again, so no second connect request goes out on the
    // open link.
    if (!fromLobby) {
        if (!OpenTransport(world)) {
            Defer(ShutdownReason::Error);
            return false;
        }
        connectPending = true;
    }
    state = State::Connecting;
    connectStartUs = world.GetTime().UnscaledTimeUs();
    return true;
}

// The field order is the wire format, so the reader must match it. The tick rate is clamped before
// the cast: -5 becomes 1 instead of wrapping to a huge unsigned value, and 5000 becomes 1000.
void SessionLink::WriteStartRequest(Writer& w, int defaultMaxPlayers, int tickRate) const {
    if (lobbyStart) {
        w.Str(args.customLobbyName);
        return;
    }
    w.Str(args.sessionName);
    w.Bool(args.mayCreate);
    w.I32(args.playerCount.value_or(defaultMaxPlayers));
    w.Str(args.customLobbyName);
    WriteSceneRef(w, args.scene);
    w.U32(static_cast<uint32_t>(std::clamp(tickRate, 1, 1000)));
}

bool SessionLink::OpenTransport(World& world) {
    if (mode == GameMode::Single) {
        privateService = InProcSessionService::MakePrivate();
        transport = privateService->OpenLink();
        return true;
    }
    auto& env = world.State<NetworkEnvironment>();
    if (env.openLink) {
        transport = env.openLink();
        return transport != nullptr;
    }
    // The first runner to get here creates the service with its own authentication requirements;
    // it stays in the world's environment, so later runners link to the same one.
    if (!env.service) {
        InProcOptions o;
        o.pumpedByRunners = true;
        o.core.auth = authRequirements;
        env.service = std::make_shared<InProcSessionService>(std::move(o));
    }
    transport = env.service->OpenLink();
    return true;
}

void SessionLink::Complete(StartResult r) {
    if (!pendingResult) return;
    // Moved out and cleared before completing, so a continuation that calls Begin can store a new
    // result without losing it here.
    auto pending = std::move(*pendingResult);
    pendingResult.reset();
    pending.Complete(r);
}

std::optional<ShutdownReason> SessionLink::TakeDeferredFailure() { return std::exchange(deferredFailure, {}); }

bool SessionLink::ConnectIfDue(const std::string& appVersion) {
    if (!connectPending) return false;
    connectPending = false;
    ConnectRequest req;
    req.region = args.appSettings.fixedRegion;
    // The region is matched in lower case ("EU" is sent as "eu"). The unsigned char parameter
    // matters because tolower is undefined for negative values.
    std::transform(req.region.begin(), req.region.end(), req.region.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    req.appVersion = appVersion;
    req.identity = localIdentity;
    if (req.identity.userName.empty()) req.identity.userName = authRequirements.UserNameIn(args.auth);
    if (mode == GameMode::Shared) req.auth = args.auth;
    if (!lobbyStart) req.session = args.sessionName;
    transport->Connect(req);
    return true;
}

// Strictly greater, so exactly ten seconds after Begin is still in time. `nowUs` must come from
// the unscaled clock Begin read.
bool SessionLink::TimedOut(int64_t nowUs) const {
    return state == State::Connecting && nowUs - connectStartUs > kConnectTimeoutUs;
}

// ---------------------------------------------------------------------------
// What the service answered

bool SessionLink::EnterLobby(uint64_t frame) {
    if (state != State::Connecting || !lobbyStart) return false;
    // State and frame are set before completing, so whoever waited already finds the runner in the
    // lobby.
    state = State::Lobby;
    lobbyJoinedFrame = frame;
    Complete({true, ShutdownReason::Ok});
    return true;
}

bool SessionLink::AcceptSessionList(std::vector<SessionInfo> list, uint64_t frame) {
    if (state != State::Lobby && state != State::Connecting) return false;
    // A list is announced only in a later frame than the join. Joined in frame 7, a list arriving
    // in frame 7 is held and TakeDueList releases it in frame 8; a newer list replaces a held one.
    if (state == State::Lobby && frame > lobbyJoinedFrame) {
        pendingList.reset();
        sessionList = std::move(list);
        return true;
    }
    pendingList = std::move(list);  // after the join's continuation has run
    return false;
}

bool SessionLink::TakeDueList(uint64_t frame) {
    if (!pendingList || state != State::Lobby || frame <= lobbyJoinedFrame) return false;
    sessionList = std::move(*pendingList);
    pendingList.reset();
    return true;
}

// Leaves pendingResult untouched, so the start's waiter is still waiting after this returns. The
// count of 1 holds until SetPlayers replaces it.
bool SessionLink::ApplyJoined(const JoinedMsg& m, World& world) {
    if (state != State::Connecting || lobbyStart) return false;
    localPlayer = m.player;
    localIdentityAsSeen = m.identity;
    session.name = m.name;
    session.region = m.region;
    session.maxPlayers = m.maxPlayers;
    session.playerCount = 1;
    session.isValid = true;
    session.sceneBuildIndex = m.scene && std::holds_alternative<int>(*m.scene) ? std::get<int>(*m.scene) : -1;
    // A different scene is only logged; the service's scene is the one kept.
    if (args.scene && m.scene && *args.scene != *m.scene)
        world.GetLog().Info("Network: joining " + m.name + ", which plays another scene than the one asked for");
    sessionScene = m.scene;
    state = State::Joined;
    connected = mode == GameMode::Shared;
    return true;
}

// ---------------------------------------------------------------------------
// Players

void SessionLink::SetPlayers(const std::map<PlayerRef, PlayerIdentity>& others) {
    players = others;
    // Written after the copy, so the local entry wins if the snapshot names this peer too. Others
    // {2, 3} with local player 4 give a count of 3.
    players[localPlayer] = localIdentityAsSeen;
    session.playerCount = static_cast<int>(players.size());
}

bool SessionLink::AddPlayer(PlayerRef player, const PlayerIdentity& identity) {
    if (!player.IsRealPlayer() || players.count(player)) return false;
    players[player] = identity;
    session.playerCount = static_cast<int>(players.size());
    return true;
}

// An unknown player changes nothing. MasterPlayer is the first key in the map, so removing that
// entry passes the role to the next.
void SessionLink::RemovePlayer(PlayerRef player) {
    players.erase(player);
    session.playerCount = static_cast<int>(players.size());
}

std::vector<PlayerRef> SessionLink::ActivePlayers() const {
    std::vector<PlayerRef> out;
    for (auto& [ref, id] : players) out.push_back(ref);
    return out;
}

std::optional<PlayerIdentity> SessionLink::IdentityOf(PlayerRef player) const {
    auto it = players.find(player);
    if (it == players.end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------------------
// The link

void SessionLink::BeginFrame(uint64_t frame, int64_t nowUs) {
    if (transport) transport->BeginFrame(frame, nowUs);
}

void SessionLink::Send(std::vector<uint8_t> packet) {
    if (transport) transport->Send(std::move(packet));
}

void SessionLink::EndFrame() {
    if (transport) transport->EndFrame();
}

void SessionLink::Leave(ShutdownReason reason) {
    if (!transport) return;
    // With connectPending still set, no connect request was sent, so there is nobody to tell and
    // the link is just closed.
    if (state != State::Idle && !connectPending) {
        std::vector<uint8_t> packet;
        std::vector<uint8_t> msg{static_cast<uint8_t>(Msg::Leave), static_cast<uint8_t>(reason)};
        AppendMessage(packet, msg);
        transport->Send(std::move(packet));
    }
    transport->Close();
    transport->EndFrame();
}

void SessionLink::ResetSession() {
    players.clear();
    localPlayer = PlayerRef::None;
    cloudReady = connected = false;
}

bool SessionLink::IsRunning() const {
    switch (state) {
        // A session start counts as running while it connects; a lobby join does not.
        case State::Connecting: return !lobbyStart;
        case State::Joined:
        case State::Loading:
        case State::AwaitSnapshot:
        case State::Running: return true;
        default: return false;
    }
}

double SessionLink::RttSeconds(PlayerRef player) const {
    // The link measures only this peer's round trip, so other players, or a local player not yet
    // assigned, read as 0.
    if (!transport || player != localPlayer || !localPlayer.IsRealPlayer()) return 0;
    return transport->RttSeconds();
}

}  // namespace plat::net
