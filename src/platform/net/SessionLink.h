#pragma once
// A runner's way into a session: the state machine of connecting, joining a
// lobby, starting (joining or creating) a session and leaving it, the link
// to the session service, and the session as the service described it,
// with its players and their identities.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/net/Link.h"
#include "platform/net/SessionTypes.h"
#include "platform/net/Wire.h"

namespace plat {
class GameObject;
class World;
}  // namespace plat

namespace plat::net {

class InProcSessionService;
struct JoinedMsg;

class SessionLink {
public:
    enum class State { Idle, Connecting, Lobby, Joined, Loading, AwaitSnapshot, Running, Down };

    // ---- set-up ----
    void SetLocalIdentity(PlayerIdentity identity) { localIdentity = std::move(identity); }
    void SetAuthRequirements(AuthRequirements requirements) { authRequirements = std::move(requirements); }

    // ---- starting ----
    // Begins joining a lobby or starting a session. `result` completes at
    // once when this runner cannot start now; a start that cannot go on
    // fails at the next frame step (TakeDeferredFailure). True when the
    // request is to be sent (WriteStartRequest).
    bool Begin(bool lobby, StartArgs args, World& world, GameObject& runnerObject, Async<StartResult>& result);
    void WriteStartRequest(Writer& w, int defaultMaxPlayers, int tickRate) const;
    // Hands the start's result to whoever waits for it (once).
    void Complete(StartResult result);
    std::optional<ShutdownReason> TakeDeferredFailure();
    // Opens the connection the start asked for, once; true when it did.
    bool ConnectIfDue(const std::string& appVersion);
    bool TimedOut(int64_t nowUs) const;

    // ---- what the service answered ----
    void MarkCloudReady() { cloudReady = true; }
    // Nobody listened at the address (the transport says so).
    bool RefusedByAddress() const { return transport && transport->ConnectionRefused(); }
    // The lobby start succeeded; false when none waited for it.
    bool EnterLobby(uint64_t frame);
    // A new session list: true when it is to be announced now, else it
    // waits (TakeDueList) until the lobby start's continuation has run.
    bool AcceptSessionList(std::vector<SessionInfo> list, uint64_t frame);
    bool TakeDueList(uint64_t frame);
    // The session start succeeded; false when none waited for it.
    bool ApplyJoined(const JoinedMsg& joined, World& world);

    // ---- players ----
    // Everyone the snapshot named, and this peer as the service saw it.
    void SetPlayers(const std::map<PlayerRef, PlayerIdentity>& others);
    bool AddPlayer(PlayerRef player, const PlayerIdentity& identity);
    void RemovePlayer(PlayerRef player);
    bool HasPlayer(PlayerRef player) const { return players.count(player) > 0; }
    std::vector<PlayerRef> ActivePlayers() const;
    std::optional<PlayerIdentity> IdentityOf(PlayerRef player) const;
    PlayerRef MasterPlayer() const { return players.empty() ? PlayerRef::None : players.begin()->first; }

    // ---- the link ----
    void BeginFrame(uint64_t frame, int64_t nowUs);
    bool Poll(std::vector<uint8_t>& packet) { return transport && transport->Poll(packet); }
    bool HasTransport() const { return transport != nullptr; }
    void Send(std::vector<uint8_t> packet);
    void EndFrame();
    // Says goodbye (when the service knows this peer) and closes the link.
    void Leave(ShutdownReason reason);
    // Forgets the session's players and connection.
    void ResetSession();

    // ---- queries ----
    State GetState() const { return state; }
    void SetState(State s) { state = s; }
    bool IsRunning() const;
    bool IsCloudReady() const { return cloudReady; }
    bool IsConnectedToServer() const { return connected && IsRunning() && state != State::Connecting; }
    bool IsConnected() const { return connected; }
    GameMode Mode() const { return mode; }
    const StartArgs& Args() const { return args; }
    const SessionInfo& Session() const { return session; }
    const std::optional<SceneRef>& SessionScene() const { return sessionScene; }
    PlayerRef LocalPlayer() const { return localPlayer; }
    double RttSeconds(PlayerRef player) const;
    uint64_t BytesSent() const { return transport ? transport->BytesSent() : 0; }
    const std::vector<SessionInfo>& SessionList() const { return sessionList; }

private:
    bool OpenTransport(World& world);
    void Defer(ShutdownReason reason) { deferredFailure = reason; }

    State state = State::Idle;
    GameMode mode = GameMode::Shared;
    StartArgs args;
    AuthRequirements authRequirements;
    PlayerIdentity localIdentity;
    PlayerIdentity localIdentityAsSeen;  // as the service established it
    std::optional<ShutdownReason> deferredFailure;
    std::optional<Async<StartResult>> pendingResult;
    bool lobbyStart = false;
    bool connectPending = false;
    bool cloudReady = false;
    bool connected = false;
    int64_t connectStartUs = 0;
    uint64_t lobbyJoinedFrame = 0;
    std::optional<std::vector<SessionInfo>> pendingList;
    std::vector<SessionInfo> sessionList;
    std::shared_ptr<ILink> transport;
    std::shared_ptr<InProcSessionService> privateService;

    SessionInfo session;
    std::optional<SceneRef> sessionScene;
    PlayerRef localPlayer;
    std::map<PlayerRef, PlayerIdentity> players;
};

}  // namespace plat::net
