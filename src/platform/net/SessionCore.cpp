/*
 * Runs the server side of multiplayer sessions without touching sockets: packets enter through
 * Receive, time through Advance, and replies wait in per-connection buffers until TakeOutput or
 * DrainOutput collects them. Impl holds the connections, sessions and lobbies; Handle takes each
 * message past the state and rate checks to its handler, which updates the stored session and
 * relays the change to the other ready members. A connection says Hello, may join a lobby, starts
 * or joins a session, and reports its scene before it may change objects. Stored objects let a
 * late joiner catch up from one snapshot. Closing a connection marks it and reports it through
 * TakeClosed, while its entry stays until Disconnect.
 */
#include "platform/net/SessionCore.h"

#include <algorithm>
#include <bitset>
#include <set>

namespace plat::net {

// Takes the declared identity over as it is but forces verified to false, so a client cannot claim
// that flag for itself. OnHello falls back to this when no verifier is configured.
VerifyResult AcceptAllAccounts(const AuthValues&, const PlayerIdentity& declared) {
    VerifyResult r;
    r.identity = declared;
    r.identity.verified = false;
    return r;
}

namespace {

// What the server remembers of one networked object, enough to write it into a snapshot. Scene
// objects and spawned ones share this record and differ in group.
struct ObjectRec {
    NetworkId group = 0;  // the spawn group's root; 0 for scene objects
    // sa is checked before deltas and poses are taken; ia is stored, relayed and reported with
    // calls. Either is None when nobody holds it, which LeaveSession brings about for a player who
    // goes.
    PlayerRef sa, ia;
    ObjectState state;
    std::vector<uint8_t> pose;  // the last pose message body after the id
};

// Counts the payload bytes plus 8 for each property and 8 for each behaviour, so that many empty
// entries also use up the limits. One behaviour with properties of 4 and 12 bytes gives 12 + 20 +
// 8 = 40. StateAfterDelta predicts this same sum, so both must change together.
size_t StateBytes(const ObjectState& state) {
    size_t n = 0;
    for (const auto& behaviour : state)
        for (const auto& property : behaviour) n += property.size() + 8;
    return n + state.size() * 8;
}

// The record of one spawn, kept so that a late joiner can repeat it. The member list is not
// shortened when a single child is despawned; WriteSnapshot marks such a child as gone instead.
struct GroupRec {
    std::string templatePath;
    Vector3 position;
    Quaternion rotation;
    std::vector<NetworkId> members;  // depth-first, root first
};

struct Conn;

// One player's place in a session. It lives in a vector, so references to it end when a member is
// added or removed; a kick inside a handler does that.
struct Member {
    ConnId conn = 0;
    // Points into Impl::conns. Map nodes do not move, so the pointer holds until the connection is
    // erased, and Disconnect calls LeaveSession before it erases.
    Conn* link = nullptr;
    PlayerRef ref;
    PlayerIdentity identity;
    // Set once the scene report is in and the snapshot is being built. Until then the member gets
    // no relayed messages, because the snapshot will carry their effect.
    bool ready = false;
    std::vector<std::pair<NetworkId, NetworkId>> blocks;  // [first, end)
};

struct Session {
    std::string name;
    std::string region;
    std::string lobby;
    int maxPlayers = 8;
    std::optional<SceneRef> scene;
    uint32_t tickRate = 60;
    bool listed = true;
    uint64_t createdSeq = 0;
    // Counts up and is not turned back when players leave, so a newcomer does not get the number
    // of someone who has gone.
    int32_t nextRef = 1;
    NetworkId nextBlock = kFirstSpawnId;
    // Taken from the first whole scene report. Later reports with another hash add no objects.
    std::optional<uint32_t> sceneHash;
    std::vector<Member> members;  // join order
    std::map<NetworkId, ObjectRec> objects;
    std::map<NetworkId, GroupRec> groups;
    // Scene objects removed during play. Without this set the next member's scene report would
    // bring them back, and late joiners would not know to remove them.
    std::set<NetworkId> despawnedScene;
    std::map<PlayerRef, NetworkId> playerObjects;
    size_t stateBytes = 0;  // properties of every object and the spawn records

    Member* Find(ConnId c) {
        for (auto& m : members)
            if (m.conn == c) return &m;
        return nullptr;
    }
};

// The state of one transport connection, from Connect to Disconnect. A closed one stays in the map
// so that its last message can still be collected.
struct Conn {
    ConnId id = 0;
    bool open = false;    // past Hello
    bool closed = false;  // refused or kicked: ignore everything
    std::string region;
    PlayerIdentity identity;
    std::string lobby;    // non-empty while in a lobby
    Session* session = nullptr;
    int64_t connectedUs = 0;
    uint32_t lobbiesMade = 0;
    // Start of the one-second window that the three counters below share; Count resets them
    // together.
    int64_t windowStartUs = 0;
    uint32_t messages = 0, rpcs = 0, dropped = 0;
    std::vector<uint8_t> out;    // what it gets at the next TakeOutput
    std::vector<uint8_t> poses;  // its poses, when they are kept apart
    PoseHistory posesTaken;      // the baselines of the changes it sends
};

// A lobby exists while it has members: the connections in it that are in
// no session.
struct LobbyState {
    bool dirty = false;
    int64_t lastSentUs = 0;
    bool everSent = false;
    std::set<ConnId> members;
};

std::vector<uint8_t> Body(Msg kind) { return {static_cast<uint8_t>(kind)}; }

// Gives -1 both for no scene and for a scene that is not referred to by an index.
int SceneBuildIndex(const std::optional<SceneRef>& s) {
    if (!s) return -1;
    if (auto* i = std::get_if<int>(&*s)) return *i;
    return -1;
}

}  // namespace

// Holds all state and every handler. Handlers run one after another inside Receive and append to
// buffers, so nothing is sent while a change is half made.
struct SessionCore::Impl {
    SessionCore& owner;
    CoreConfig config;
    int64_t nowUs = 0;
    // Source of Session::createdSeq, which puts lists and views in creation order where the map
    // would order them by region and name.
    uint64_t seq = 0;
    std::map<ConnId, Conn> conns;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Session>> sessions;  // (region, name)
    std::map<std::pair<std::string, std::string>, LobbyState> lobbies;                 // (region, lobby)
    // Keys of lobbies whose list still has to go out. A key stays here while the send interval
    // holds it back, so a later flush finds it.
    std::set<std::pair<std::string, std::string>> dirtyLobbies;
    std::vector<std::pair<ConnId, ShutdownReason>> closedNow;
    // Working buffers reused between messages to spare allocations. Their contents mean something
    // only within one handler call, and the spans in deltaProps do not own the bytes they show.
    std::vector<std::pair<size_t, std::span<const uint8_t>>> deltaProps;
    std::vector<uint8_t> poseRelay, poseMsg, poseBytes, rpcMsg;
    std::vector<PoseHistory::Pose> posesKept;

    Impl(SessionCore& o, CoreConfig c) : owner(o), config(std::move(c)) {}

    // ---- output ----
    void Send(ConnId to, const std::vector<uint8_t>& msg) {
        auto it = conns.find(to);
        if (it != conns.end()) AppendMessage(it->second.out, msg);
    }
    // Reaches ready members only. Callers pass 0 as the exception to leave nobody out, which
    // relies on no connection having id 0.
    void SendToSession(Session& s, const std::vector<uint8_t>& msg, ConnId except) {
        for (auto& m : s.members)
            if (m.ready && m.conn != except) AppendMessage(m.link->out, msg);
    }
    // Poses can go to a buffer of their own so that DrainOutput hands them over apart from the
    // other messages. With the option off they keep their place among those messages in out.
    void SendPosesToSession(Session& s, const std::vector<uint8_t>& msg, ConnId except) {
        for (auto& m : s.members)
            if (m.ready && m.conn != except)
                AppendMessage(config.separatePoses ? m.link->poses : m.link->out, msg);
    }
    // The body as it came, under its kind, to every other member.
    void RelayAsIs(Session& s, Msg kind, std::span<const uint8_t> body, ConnId except) {
        for (auto& m : s.members) {
            if (!m.ready || m.conn == except) continue;
            std::vector<uint8_t>& out = m.link->out;
            Writer w(out);
            // The length in front of a message also counts its kind byte: a body of 20 bytes is
            // written with length 21. Writing straight into the output saves building a temporary
            // message for each relay.
            w.VarU(body.size() + 1);
            w.U8(static_cast<uint8_t>(kind));
            w.Raw(body.data(), body.size());
        }
    }
    // Calls the host's callback at once, in the middle of the change, so the counts are those of
    // that moment: Created reports 0 players, Joined includes the newcomer and Left no longer
    // counts the leaver.
    void Event(SessionEvent::Kind kind, const Session& s, PlayerRef player) {
        if (!config.onSessionEvent) return;
        SessionEvent e;
        e.kind = kind;
        e.region = s.region;
        e.session = s.name;
        e.player = player;
        e.lobby = s.lobby;
        e.playerCount = static_cast<int>(s.members.size());
        e.maxPlayers = s.maxPlayers;
        e.sceneBuildIndex = SceneBuildIndex(s.scene);
        e.listed = s.listed;
        config.onSessionEvent(e);
    }
    void SendReason(ConnId to, Msg kind, ShutdownReason reason) {
        auto m = Body(kind);
        Writer w(m);
        w.U8(static_cast<uint8_t>(reason));
        Send(to, m);
    }

    // ---- connections ----
    void Refuse(Conn& c, ShutdownReason reason) {
        SendReason(c.id, Msg::Refused, reason);
        CloseConn(c, reason);
    }
    // Ends the membership of a connection that is already at work. Session and Member references
    // held by the caller may be dead afterwards, so a handler must return without using them.
    void Kick(Conn& c, ShutdownReason reason) {
        SendReason(c.id, Msg::Kick, reason);
        CloseConn(c, reason);
    }
    // Leaves the session and the lobby, then marks the connection closed so that Handle ignores
    // the rest of its packet. The entry is not erased here: Receive still holds a reference to it,
    // DropSilentConnections is walking the map, and the message with the reason waits in its
    // output.
    void CloseConn(Conn& c, ShutdownReason reason) {
        LeaveSession(c);
        LeaveLobby(c);
        c.closed = true;
        closedNow.emplace_back(c.id, reason);
    }
    // Counts connections past Hello and not closed. OnHello calls it before it sets open, so the
    // connection being checked is not in the count.
    size_t OpenCount() const {
        size_t n = 0;
        for (auto& [id, c] : conns)
            if (c.open && !c.closed) ++n;
        return n;
    }

    // ---- lobbies ----
    void LeaveLobby(Conn& c) {
        if (c.lobby.empty()) return;
        auto it = lobbies.find({c.region, c.lobby});
        if (it != lobbies.end()) {
            it->second.members.erase(c.id);
            if (it->second.members.empty()) {
                // The dirty key goes first because it->first dies with the lobby's own entry.
                dirtyLobbies.erase(it->first);
                lobbies.erase(it);
            }
        }
        c.lobby.clear();
    }
    // Queues the lobby's list for the next flush. Call it after the member list has changed and
    // while the session still exists, since it reads the session's region and lobby.
    void MarkListDirty(const Session& s) {
        if (!s.listed) return;
        auto it = lobbies.find({s.region, s.lobby});
        if (it == lobbies.end()) return;  // no one there to tell
        it->second.dirty = true;
        dirtyLobbies.insert(it->first);
    }
    // With a shared list configured, that list is the whole answer and the local sessions are not
    // added to it. Otherwise the listed local sessions go out oldest first, full ones included.
    std::vector<uint8_t> ListMessage(const std::string& region, const std::string& lobby) {
        if (config.shared.list) return EncodeList(config.shared.list(region, lobby));
        std::vector<const Session*> listed;
        for (auto& [key, s] : sessions)
            if (s->listed && s->region == region && s->lobby == lobby) listed.push_back(s.get());
        std::sort(listed.begin(), listed.end(),
                  [](const Session* a, const Session* b) { return a->createdSeq < b->createdSeq; });
        std::vector<SessionInfo> infos;
        infos.reserve(listed.size());
        for (const Session* s : listed)
            infos.push_back(SessionInfo{s->name, s->region, static_cast<int32_t>(s->members.size()), s->maxPlayers,
                                        true, SceneBuildIndex(s->scene)});
        return EncodeList(infos);
    }
    static std::vector<uint8_t> EncodeList(const std::vector<SessionInfo>& listed) {
        auto m = Body(Msg::SessionList);
        Writer w(m);
        w.VarU(listed.size());
        for (const SessionInfo& s : listed) {
            w.Str(s.name);
            w.I32(s.playerCount);
            w.I32(s.maxPlayers);
            w.Bool(s.isValid);
            w.Str(s.region);
            w.I32(s.sceneBuildIndex);
        }
        return m;
    }
    // Queues every lobby, for when something outside this core has changed what the lists should
    // show. Nothing is sent until the next flush, and the interval still applies.
    void RefreshLists() {
        for (auto& [key, st] : lobbies) {
            st.dirty = true;
            dirtyLobbies.insert(key);
        }
    }
    // Sends the lists of the lobbies that changed, at most one a lobby per
    // interval.
    void FlushLists(bool force) {
        for (auto key = dirtyLobbies.begin(); key != dirtyLobbies.end();) {
            auto it = lobbies.find(*key);
            if (it == lobbies.end()) {
                key = dirtyLobbies.erase(key);
                continue;
            }
            LobbyState& st = it->second;
            // Too early: the key stays queued. With an interval of 1,000,000 and the last list
            // sent at 5,000,000, a change at 5,400,000 waits for the first flush at 6,000,000 or
            // later, and further changes in between join that one list.
            if (!force && st.everSent && nowUs - st.lastSentUs < config.listIntervalUs) {
                ++key;
                continue;
            }
            // Built when it is sent, not when the change came, so a delayed list shows the
            // sessions as they are now.
            auto msg = ListMessage(key->first, key->second);
            bool any = false;
            for (ConnId id : st.members) {
                auto c = conns.find(id);
                if (c == conns.end() || c->second.closed || c->second.session) continue;
                Send(id, msg);
                any = true;
            }
            st.dirty = false;
            if (any) {
                st.everSent = true;
                st.lastSentUs = nowUs;
            }
            key = dirtyLobbies.erase(key);
        }
    }

    // ---- sessions ----
    void LeaveSession(Conn& c) {
        Session* s = c.session;
        if (!s) return;
        c.session = nullptr;
        auto it = std::find_if(s->members.begin(), s->members.end(), [&](const Member& m) { return m.conn == c.id; });
        if (it == s->members.end()) return;
        // A copy, since the erase below ends the member the iterator points to and its ref is
        // needed afterwards.
        Member gone = *it;
        s->members.erase(it);
        // Someone who never became ready was not announced with PlayerJoined, so there is no one
        // to take back.
        if (gone.ready) {
            auto m = Body(Msg::PlayerLeft);
            Writer w(m);
            w.Ref(gone.ref);
            SendToSession(*s, m, 0);
        }
        // Objects outlive their holder: authority falls to None and any ready member can ask for
        // it. No Authority message is sent here; the others have PlayerLeft to go by.
        for (auto& [id, o] : s->objects) {
            if (o.sa == gone.ref) o.sa = PlayerRef::None;
            if (o.ia == gone.ref) o.ia = PlayerRef::None;
        }
        s->playerObjects.erase(gone.ref);
        MarkListDirty(*s);
        Event(SessionEvent::Kind::Left, *s, gone.ref);
        if (s->members.empty()) {
            // Sent before the erase because the event copies its names from the session. After the
            // erase s is dead.
            Event(SessionEvent::Kind::Closed, *s, PlayerRef::None);
            sessions.erase({s->region, s->name});
        }
    }

    // Drops one object and takes its state off the session's total. The min keeps the unsigned
    // total from wrapping below zero.
    void EraseObject(Session& s, NetworkId id) {
        auto it = s.objects.find(id);
        if (it == s.objects.end()) return;
        s.stateBytes -= std::min(s.stateBytes, StateBytes(it->second.state));
        s.objects.erase(it);
    }

    // Removes an object with everything that hangs on it. A spawn root takes its group along, a
    // child goes alone, and a scene object is noted as despawned.
    void RemoveObject(Session& s, NetworkId id) {
        auto it = s.objects.find(id);
        if (it == s.objects.end()) return;
        // Copied out because the group loop below also erases the root, which ends the iterator.
        NetworkId group = it->second.group;
        if (group == 0) s.despawnedScene.insert(id);
        if (group == id) {
            // The root takes its whole group.
            auto g = s.groups.find(id);
            if (g != s.groups.end()) {
                for (NetworkId m : g->second.members) EraseObject(s, m);
                s.stateBytes -= std::min(s.stateBytes, g->second.templatePath.size());
                s.groups.erase(g);
            }
        }
        // For a root this finds nothing more, as the root is in its own member list. It does the
        // work for children and scene objects.
        EraseObject(s, id);
        // A group can contain player objects other than the one named, so the whole map is checked
        // for entries whose object is gone.
        for (auto p = s.playerObjects.begin(); p != s.playerObjects.end();) {
            if (!s.objects.count(p->second)) p = s.playerObjects.erase(p);
            else ++p;
        }
    }

    // Writes the whole session for a joiner: players, scene objects, despawned scene ids, spawn
    // groups and player objects. The reading side depends on this order and on each count matching
    // the entries that follow, so both ends must change together.
    void WriteSnapshot(Session& s, Member& to, Writer& w) {
        // Players already in (not the joiner).
        std::vector<const Member*> others;
        for (auto& m : s.members)
            if (m.ready && m.conn != to.conn) others.push_back(&m);
        std::sort(others.begin(), others.end(), [](auto* a, auto* b) { return a->ref < b->ref; });
        w.VarU(others.size());
        for (auto* m : others) {
            w.Ref(m->ref);
            WriteIdentity(w, m->identity);
        }
        // Scene objects.
        size_t sceneCount = 0;
        // The count has to be written before the entries, so the scene objects are walked once to
        // count and once to write.
        for (auto& [id, o] : s.objects)
            if (o.group == 0) ++sceneCount;
        w.VarU(sceneCount);
        for (auto& [id, o] : s.objects) {
            if (o.group != 0) continue;
            w.U32(id);
            w.Ref(o.sa);
            w.Ref(o.ia);
            WriteState(w, o.state);
            w.Bytes(o.pose);
        }
        w.VarU(s.despawnedScene.size());
        for (NetworkId id : s.despawnedScene) w.U32(id);
        // Spawn groups in id order.
        w.VarU(s.groups.size());
        for (auto& [root, g] : s.groups) {
            w.U32(root);
            w.Str(g.templatePath);
            w.Vec3(g.position);
            w.Quat(g.rotation);
            w.VarU(g.members.size());
            for (NetworkId id : g.members) {
                w.U32(id);
                auto it = s.objects.find(id);
                // False marks a member that was despawned on its own. It keeps its place in the
                // list, so the remaining ids still line up with the depth-first order of the
                // spawned template.
                w.Bool(it != s.objects.end());
                if (it == s.objects.end()) continue;
                w.Ref(it->second.sa);
                w.Ref(it->second.ia);
                WriteState(w, it->second.state);
                w.Bytes(it->second.pose);
            }
        }
        w.VarU(s.playerObjects.size());
        for (auto& [ref, id] : s.playerObjects) {
            w.Ref(ref);
            w.U32(id);
        }
    }

    // Whether `id` is, or is the spawn root of, the player object of someone
    // other than `me`.
    bool IsOthersPlayerObject(const Session& s, PlayerRef me, NetworkId id) const {
        for (auto& [ref, object] : s.playerObjects) {
            if (ref == me) continue;
            if (object == id) return true;
            auto it = s.objects.find(object);
            if (it != s.objects.end() && it->second.group == id) return true;
        }
        return false;
    }

    // Whether an object of `objectBytes` fits, and `added` more bytes fit
    // in the session.
    bool StateFits(const Session& s, size_t objectBytes, size_t added) const {
        return objectBytes <= config.maxObjectStateBytes && s.stateBytes + added <= config.maxSessionStateBytes;
    }

    // The state's size once a delta is applied: the last write of each
    // property counts, in place of what is stored there.
    static size_t StateAfterDelta(const ObjectState& st, size_t before, size_t beh,
                                  const std::vector<std::pair<size_t, std::span<const uint8_t>>>& props) {
        size_t after = before;
        if (st.size() <= beh) after += (beh + 1 - st.size()) * 8;
        const size_t stored = beh < st.size() ? st[beh].size() : 0;
        size_t length = stored;
        std::bitset<kMaxPropertiesPerBehaviour> seen;
        // Walked backwards so that the first sight of a property is its last write, the one that
        // stays stored. Earlier writes to it are skipped by the seen bits.
        for (auto it = props.rbegin(); it != props.rend(); ++it) {
            // Must lie below kMaxPropertiesPerBehaviour, as bitset::test throws beyond its size;
            // OnDelta reads the index with that bound.
            const size_t p = it->first;
            if (p + 1 > length) {
                after += (p + 1 - length) * 8;
                length = p + 1;
            }
            if (seen.test(p)) continue;
            seen.set(p);
            const size_t old = p < stored ? st[beh][p].size() : 0;
            after = after + it->second.size() - std::min(after, old);
        }
        return after;
    }

    // Blocks are half-open, so end already belongs to the next block. Only ids from the member's
    // own blocks may be spawned, which keeps two clients from choosing the same id.
    bool OwnsId(const Member& m, NetworkId id) const {
        for (auto& [first, end] : m.blocks)
            if (id >= first && id < end) return true;
        return false;
    }

    // Reserves the next run of ids for a member and tells it. nextBlock only moves forward and
    // blocks are not taken back, so a range is not given out twice in a session.
    void GiveBlock(Session& s, Member& m) {
        NetworkId base = s.nextBlock;
        // Written as a subtraction from the limit so that the check itself cannot overflow.
        if (base > 0x7FFFFFFFu - kIdBlockSize) return;  // ids run out; spawns then fail on the peer
        s.nextBlock += kIdBlockSize;
        m.blocks.emplace_back(base, base + kIdBlockSize);
        auto msg = Body(Msg::IdBlock);
        Writer w(msg);
        w.U32(base);
        w.U32(kIdBlockSize);
        Send(m.conn, msg);
    }

    // Connections that have not said Hello in time are refused; they would
    // hold a slot each for as long as they stay silent.
    void DropSilentConnections() {
        if (config.helloTimeoutUs <= 0) return;
        for (auto& [id, c] : conns)
            if (!c.open && !c.closed && nowUs - c.connectedUs >= config.helloTimeoutUs)
                Refuse(c, ShutdownReason::Error);
    }

    // ---- rate limits ----
    bool Count(Conn& c, uint32_t& counter, uint32_t limit) {
        if (nowUs - c.windowStartUs >= 1'000'000) {
            c.windowStartUs = nowUs;
            c.messages = c.rpcs = c.dropped = 0;
        }
        if (++counter > limit) {
            Kick(c, ShutdownReason::DisconnectedByServerLogic);
            return false;
        }
        return true;
    }
    // Notes a write that was turned down and counts it against the connection. A few can come from
    // clients racing for the same object, so only a rate above the limit kicks. The kick may end
    // the session, so callers return straight after.
    void Refused(Conn& c) {
        ++owner.refusedWrites;
        Count(c, c.dropped, config.droppedPerSecond);
    }

    // ---- handlers ----
    void OnHello(Conn& c, Reader& r) {
        uint32_t protocol = r.U32();
        std::string appVersion = r.Str(256);
        std::string region = r.Str(64);
        PlayerIdentity declared = ReadIdentity(r);
        AuthValues auth;
        size_t n = r.Count(64);
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            std::string k = r.Str(1024);
            std::string v = r.Str(4096);
            auth.Add(std::move(k), std::move(v));
        }
        if (!r.Ok()) return Refuse(c, ShutdownReason::Error);
        if (protocol != kProtocolVersion || (!config.appVersion.empty() && appVersion != config.appVersion))
            return Refuse(c, ShutdownReason::IncompatibleConfiguration);
        if (!IsKnownRegion(region)) return Refuse(c, ShutdownReason::InvalidRegion);
        if (OpenCount() >= config.maxConnections) return Refuse(c, ShutdownReason::MaxConcurrentUsers);
        if (!config.regions.empty() &&
            std::find(config.regions.begin(), config.regions.end(), region) == config.regions.end())
            return Refuse(c, ShutdownReason::InvalidRegion);
        PlayerIdentity identity = declared;
        identity.verified = false;
        if (config.requireAuth) {
            auto ticket = auth.Get("ticket");
            VerifyResult v;
            // A ticket, when one is sent and a ticket verifier exists, decides alone. Otherwise
            // the inline values must be allowed and must meet config.auth before the general
            // verifier sees them.
            if (config.ticketVerifier && ticket) v = config.ticketVerifier(*ticket, region);
            else if (!config.acceptInlineAuth || !config.auth.IsMetBy(auth))
                return Refuse(c, ShutdownReason::InvalidAuthentication);
            else v = config.verifier ? config.verifier(auth, declared) : AcceptAllAccounts(auth, declared);
            // A verifier may fail without naming a reason; Ok must not go out as the reason for a
            // refusal, so it is replaced.
            if (!v.ok) return Refuse(c, v.reason == ShutdownReason::Ok ? ShutdownReason::CustomAuthenticationFailed : v.reason);
            identity = v.identity;
            if (identity.userName.empty()) identity.userName = config.auth.UserNameIn(auth);
        }
        c.open = true;
        c.region = region;
        c.identity = identity;
        Send(c.id, Body(Msg::HelloAck));
    }

    // Moves the connection into a lobby. It is ignored during a session, since only connections
    // outside sessions get lists.
    void OnJoinLobby(Conn& c, Reader& r) {
        std::string lobby = r.Str(256);
        if (!r.Ok() || c.session) return;
        LeaveLobby(c);
        const auto key = std::make_pair(c.region, lobby);
        // Only joins that create a lobby count. The old lobby has been left by now, so a sole
        // member who joins the same one again creates it anew and is counted again. The kick comes
        // before the new lobby is entered, so nothing of it is left behind.
        if (!lobbies.count(key) && ++c.lobbiesMade > config.lobbiesPerConnection)
            return Kick(c, ShutdownReason::DisconnectedByServerLogic);
        c.lobby = lobby;
        auto m = Body(Msg::LobbyJoined);
        Send(c.id, m);
        // The first list goes out at once, empty or not.
        Send(c.id, ListMessage(c.region, lobby));
        auto& st = lobbies[key];
        st.members.insert(c.id);
        // The first list starts the interval of a new lobby. Later joiners get their own list at
        // once without putting off the next one for everybody.
        if (!st.everSent) {
            st.everSent = true;
            st.lastSentUs = nowUs;
        }
    }

    // Joins the named session, or creates it when allowed. The lobby, scene, tick rate and player
    // limit in the request count only for the creator; others learn the session's values from the
    // Joined message.
    void OnStart(Conn& c, Reader& r) {
        std::string name = r.Str(1024);
        bool mayCreate = r.Bool();
        int32_t maxPlayers = r.I32();
        std::string lobby = r.Str(256);
        auto scene = ReadSceneRef(r);
        uint32_t tickRate = r.U32();
        if (!r.Ok()) return SendReason(c.id, Msg::StartFailed, ShutdownReason::Error);
        if (c.session) return SendReason(c.id, Msg::StartFailed, ShutdownReason::AlreadyRunning);
        // The length is counted in code points, not bytes, and text that has no valid UTF-8 length
        // is turned down like an empty name.
        auto len = Utf8Length(name);
        if (!len || *len == 0 || *len > kMaxSessionNameCodePoints)
            return SendReason(c.id, Msg::StartFailed, ShutdownReason::Error);
        Session* s = nullptr;
        auto it = sessions.find({c.region, name});
        if (it != sessions.end()) {
            s = it->second.get();
            if (static_cast<int>(s->members.size()) >= s->maxPlayers)
                return SendReason(c.id, Msg::StartFailed, ShutdownReason::SessionFull);
        } else {
            if (!mayCreate) return SendReason(c.id, Msg::StartFailed, ShutdownReason::SessionNotFound);
            // Asked only when the name is unknown here, so that a name already taken elsewhere
            // fails before anything is created.
            if (config.shared.claim && !config.shared.claim(c.region, name))
                return SendReason(c.id, Msg::StartFailed, ShutdownReason::SessionIdExists);
            auto made = std::make_unique<Session>();
            s = made.get();
            s->name = name;
            s->region = c.region;
            s->lobby = lobby;
            s->maxPlayers = std::clamp<int>(maxPlayers, 1, config.maxPlayersLimit);
            s->scene = scene;
            s->tickRate = std::clamp<uint32_t>(tickRate, 1, 1000);
            s->listed = config.listSessions;
            s->createdSeq = ++seq;
            sessions.emplace(std::make_pair(c.region, name), std::move(made));
            Event(SessionEvent::Kind::Created, *s, PlayerRef::None);
        }
        // Done only after every refusal is past, so a failed start leaves the player in the lobby
        // and still getting lists.
        LeaveLobby(c);
        c.session = s;
        Member m;
        m.conn = c.id;
        m.link = &c;
        m.ref = PlayerRef{s->nextRef++};
        m.identity = c.identity;
        s->members.push_back(m);
        // Taken after the push, as the push may move the vector. It stays good to the end because
        // nothing below adds or removes members.
        Member& me = s->members.back();
        auto msg = Body(Msg::Joined);
        Writer w(msg);
        w.Ref(me.ref);
        w.Str(s->name);
        w.Str(s->region);
        w.I32(s->maxPlayers);
        WriteSceneRef(w, s->scene);
        w.U32(s->tickRate);
        WriteIdentity(w, me.identity);
        Send(c.id, msg);
        GiveBlock(*s, me);
        MarkListDirty(*s);
        Event(SessionEvent::Kind::Joined, *s, me.ref);
    }

    // Takes in the member's scene objects, then lets it into the relay. Ready is set, the snapshot
    // is written and the others are told in one go, so no change can fall between the snapshot and
    // the first relayed message.
    void OnSceneReady(Conn& c, Member& me, Reader& r) {
        Session& s = *c.session;
        if (me.ready) return;
        uint32_t hash = r.U32();
        size_t n = r.Count(kMaxObjectsPerSession);
        std::vector<std::pair<NetworkId, ObjectState>> offered;
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            NetworkId id = r.U32();
            ObjectState state = ReadState(r);
            if (r.Ok()) offered.emplace_back(id, std::move(state));
        }
        // Since ready stays false, the member can report again.
        if (!r.Ok()) return;  // a report that is not whole counts for nothing
        if (!s.sceneHash) s.sceneHash = hash;
        bool sameScene = *s.sceneHash == hash;
        for (auto& [id, state] : offered) {
            // The first report of an object wins and its sender gets state authority. Ids from
            // kFirstSpawnId up belong to spawns, and despawned objects must not return. What is
            // skipped does not hold up the member, who still becomes ready.
            if (!sameScene || id == 0 || id >= kFirstSpawnId || s.objects.count(id) || s.despawnedScene.count(id))
                continue;
            if (s.objects.size() >= kMaxObjectsPerSession) continue;
            const size_t bytes = StateBytes(state);
            if (!StateFits(s, bytes, bytes)) continue;
            s.stateBytes += bytes;
            ObjectRec o;
            o.sa = me.ref;
            o.state = std::move(state);
            s.objects.emplace(id, std::move(o));
        }
        me.ready = true;
        auto snap = Body(Msg::Snapshot);
        Writer w(snap);
        WriteSnapshot(s, me, w);
        Send(c.id, snap);
        auto joined = Body(Msg::PlayerJoined);
        Writer jw(joined);
        jw.Ref(me.ref);
        WriteIdentity(jw, me.identity);
        SendToSession(s, joined, c.id);
    }

    // Checks the whole group first and stores it only when every object passes, so a refused spawn
    // leaves no half-made group behind. The root must come first in the list.
    void OnSpawn(Conn& c, Member& me, std::span<const uint8_t> body) {
        Session& s = *c.session;
        Reader r(body);
        NetworkId root = r.U32();
        GroupRec g;
        g.templatePath = r.Str(1024);
        g.position = r.Vec3();
        g.rotation = r.Quat();
        size_t n = r.Count(kMaxObjectsPerSession);
        std::vector<std::pair<NetworkId, ObjectRec>> made;
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            NetworkId id = r.U32();
            ObjectRec o;
            o.group = root;
            o.sa = me.ref;
            o.ia = r.Ref();
            o.state = ReadState(r);
            made.emplace_back(id, std::move(o));
        }
        if (!r.Ok() || made.empty() || made.front().first != root) return Refused(c);
        if (s.objects.size() + made.size() > kMaxObjectsPerSession) return Refused(c);
        // The template path counts as well; RemoveObject takes the same length off when the root
        // goes.
        size_t bytes = g.templatePath.size();
        for (auto& [id, o] : made) {
            if (!OwnsId(me, id) || s.objects.count(id)) return Refused(c);
            const size_t own = StateBytes(o.state);
            if (own > config.maxObjectStateBytes) return Refused(c);
            bytes += own;
        }
        if (!StateFits(s, 0, bytes)) return Refused(c);
        s.stateBytes += bytes;
        for (auto& [id, o] : made) {
            g.members.push_back(id);
            s.objects.emplace(id, std::move(o));
        }
        s.groups.emplace(root, std::move(g));
        // Relay: the source, then the body as sent.
        auto msg = Body(Msg::Spawn);
        Writer w(msg);
        w.Ref(me.ref);
        // The body goes on unchanged, so the receivers read the same layout as this handler, with
        // the source in front.
        w.Raw(body.data(), body.size());
        SendToSession(s, msg, c.id);
    }

    // Removes the object here before telling the others. When two members despawn the same one,
    // the second message finds nothing and is not relayed.
    void OnDespawn(Conn& c, Member& me, Reader& r) {
        Session& s = *c.session;
        NetworkId id = r.U32();
        if (!r.Ok() || !s.objects.count(id)) return;  // the first despawn wins
        if (IsOthersPlayerObject(s, me.ref, id)) return Refused(c);
        RemoveObject(s, id);
        auto msg = Body(Msg::Despawn);
        Writer w(msg);
        w.U32(id);
        SendToSession(s, msg, c.id);
    }

    // Applies property changes from the holder of state authority. Everything is parsed and sized
    // before the first write, so a malformed or oversized delta leaves the state untouched.
    void OnDelta(Conn& c, Member& me, std::span<const uint8_t> body) {
        Session& s = *c.session;
        Reader r(body);
        auto id = static_cast<NetworkId>(r.Count(0xFFFFFFFFu));
        size_t beh = r.Count(kMaxBehavioursPerObject - 1);
        size_t n = r.Count(kMaxPropertiesPerBehaviour);
        if (!r.Ok()) return;
        auto it = s.objects.find(id);
        if (it == s.objects.end()) return;
        if (it->second.sa != me.ref) return Refused(c);
        ObjectState& st = it->second.state;
        auto& props = deltaProps;
        props.clear();
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            size_t p = r.Count(kMaxPropertiesPerBehaviour - 1);
            props.emplace_back(p, r.Bytes());
        }
        if (!r.Ok()) return;
        const size_t before = StateBytes(st);
        const size_t after = StateAfterDelta(st, before, beh, props);
        // Only growth is held against the session limit, so an object can still shrink when the
        // session is full.
        if (!StateFits(s, after, after > before ? after - before : 0)) return Refused(c);
        s.stateBytes = s.stateBytes - std::min(s.stateBytes, before) + after;
        // Gaps are filled with empty entries: writing behaviour 2 of an object that has one adds
        // behaviours 1 and 2. StateAfterDelta has already counted them at 8 each.
        if (st.size() <= beh) st.resize(beh + 1);
        for (auto& [p, bytes] : props) {
            if (st[beh].size() <= p) st[beh].resize(p + 1);
            st[beh][p].assign(bytes.begin(), bytes.end());
        }
        RelayAsIs(s, Msg::Delta, body, c.id);
    }

    // Takes in one pose of a sender's message; false: the message is malformed.
    bool TakePose(Session& s, Member& me, uint8_t tick, std::span<const uint8_t> pose, int64_t id, Writer& relay,
                  int64_t& previousKept, size_t& refused) {
        if (id <= 0 || id > 0xFFFFFFFFll) return false;
        auto it = s.objects.find(static_cast<NetworkId>(id));
        if (it == s.objects.end()) return true;
        if (it->second.sa != me.ref) {
            ++refused;
            return true;
        }
        auto& stored = it->second.pose;
        // The tick goes in front, so a snapshot tells how old the pose is.
        stored.assign(1, tick);
        stored.insert(stored.end(), pose.begin(), pose.end());
        // Ids are sent as differences, and dropped poses would break the chain, so each is taken
        // anew from the last id kept. For ids 10, 11 and 15 with 11 dropped, the sender's steps
        // 10, 1, 4 become 10, 5.
        relay.VarU(ZigZag(id - previousKept));
        relay.Raw(pose.data(), pose.size());
        previousKept = id;
        return true;
    }

    // Relays the whole poses kept from one sender's message.
    void RelayPoses(Session& s, Conn& c, uint8_t tick, size_t kept, size_t refused) {
        for (size_t i = 0; i < refused; ++i) Refused(c);
        // The refusals above may have kicked the sender and ended the session, so closed must be
        // tested before s is used.
        if (kept == 0 || c.closed) return;
        poseMsg.assign(1, static_cast<uint8_t>(Msg::Pose));
        Writer mw(poseMsg);
        mw.U8(tick);
        mw.VarU(kept);
        mw.Raw(poseRelay.data(), poseRelay.size());
        SendPosesToSession(s, poseMsg, c.id);
    }

    // A whole pose: its first byte gives its size.
    static std::span<const uint8_t> TakeWholePose(Reader& r, std::span<const uint8_t> body) {
        if (!r.Ok() || r.Remaining() == 0) {
            r.Fail();
            return {};
        }
        return r.Take(PoseSize(body[body.size() - r.Remaining()]));
    }

    // Poses arrive whole here. They are filtered into poseRelay first because the number kept has
    // to stand before them in the relayed message.
    void OnPose(Conn& c, Member& me, std::span<const uint8_t> body) {
        Session& s = *c.session;
        Reader r(body);
        uint8_t tick = r.U8();
        size_t n = r.Count(kMaxObjectsPerSession);
        // Only the poses of objects the sender holds go on.
        poseRelay.clear();
        Writer w(poseRelay);
        size_t kept = 0, refused = 0;
        int64_t id = 0, previousKept = 0;
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            id = AddIdDelta(id, r.VarU());
            auto pose = TakeWholePose(r, body);
            if (!r.Ok()) return;
            const size_t before = poseRelay.size();
            if (!TakePose(s, me, tick, pose, id, w, previousKept, refused)) return;
            // A pose that is kept adds at least its id step to the buffer, so growth tells kept
            // from dropped without another return value.
            if (poseRelay.size() != before) ++kept;
        }
        RelayPoses(s, c, tick, kept, refused);
    }

    // Poses whole or as changes from the poses of an acknowledged message.
    // The message is acknowledged only when every pose in it was kept (each
    // change found its baseline, each object is known and held by the
    // sender), so the sender builds only on poses the server has.
    void OnPoseChanges(Conn& c, Member& me, std::span<const uint8_t> body) {
        Session& s = *c.session;
        Reader r(body);
        const uint8_t tick = r.U8();
        const uint8_t seq = r.U8();
        const PoseHistory::Message* baseline = c.posesTaken.Find(r.U8());
        const size_t n = r.Count(kMaxObjectsPerSession);
        poseRelay.clear();
        posesKept.clear();
        Writer w(poseRelay);
        size_t kept = 0, refused = 0, cursor = 0;
        int64_t id = 0, previousKept = 0;
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            id = AddIdDelta(id, r.VarU());
            const uint64_t code = r.VarU();
            if (!r.Ok() || id <= 0 || id > 0xFFFFFFFFll) return;
            std::span<const uint8_t> pose;
            if (code == 0) {
                pose = TakeWholePose(r, body);
            } else {
                // A change can only be read against the pose it was made from. Without that pose
                // its bytes are skipped to reach the next entry, and kept stays below n, so no
                // acknowledgement goes out.
                const PoseHistory::Pose* base = baseline ? baseline->Find(static_cast<NetworkId>(id), cursor) : nullptr;
                if (!base) {
                    SkipPoseChange(r, code);
                    continue;
                }
                if (!ReadPoseChange(r, code, base->Bytes(), poseBytes)) return;
                // Looks into a buffer that the next change overwrites, so the pose has to be used
                // up within this round of the loop.
                pose = poseBytes;
            }
            if (!r.Ok()) return;
            const size_t before = poseRelay.size();
            if (!TakePose(s, me, tick, pose, id, w, previousKept, refused)) return;
            if (poseRelay.size() == before) continue;
            PoseHistory::Add(posesKept, static_cast<NetworkId>(id), pose);
            ++kept;
        }
        if (!r.Ok()) return;
        // Kept even when some poses were dropped; the sender learns of the message as a baseline
        // only through the acknowledgement below.
        c.posesTaken.Keep(seq, posesKept);
        if (kept == n) {
            // Written before RelayPoses, which can kick. A message with refused poses never gets
            // here, since a refused pose is not kept.
            const uint8_t ack[] = {static_cast<uint8_t>(Msg::PoseAck), seq};
            AppendMessage(config.separatePoses ? c.poses : c.out, ack);
        }
        RelayPoses(s, c, tick, kept, refused);
    }

    // Passes a call on to the other ready members without storing it, so late joiners do not see
    // it. The source and the two authority flags are written from the server's own records.
    void OnRpc(Conn& c, Member& me, Reader& r) {
        Session& s = *c.session;
        auto id = static_cast<NetworkId>(r.Count(0xFFFFFFFFu));
        uint32_t beh = static_cast<uint32_t>(r.Count(kMaxBehavioursPerObject - 1));
        uint32_t rpc = static_cast<uint32_t>(r.Count(1u << 16));
        // The arguments are taken as sent; anything a client appends after
        // them (a source of its own, say) is never read.
        auto args = r.Bytes(kMaxMessageBytes);
        if (!r.Ok()) return;
        if (args.size() > kMaxRpcPayloadBytes) {
            ++owner.droppedRpcs;
            return;
        }
        if (!Count(c, c.rpcs, config.rpcsPerSecond)) return;
        auto it = s.objects.find(id);
        if (it == s.objects.end()) return;
        // Built in a buffer kept for it: a session's calls cost no allocation.
        rpcMsg.assign(1, static_cast<uint8_t>(Msg::Rpc));
        Writer w(rpcMsg);
        w.VarU(id);
        w.VarU(beh);
        w.VarU(rpc);
        w.Ref(me.ref);
        w.Bool(it->second.sa == me.ref);
        w.Bool(it->second.ia == me.ref);
        w.Bytes(args);
        SendToSession(s, rpcMsg, c.id);
    }

    // Goes to every ready member, the one who asked included, because the server's answer settles
    // who holds the object when requests cross.
    void BroadcastAuthority(Session& s, NetworkId id, const ObjectRec& o) {
        auto msg = Body(Msg::Authority);
        Writer w(msg);
        w.U32(id);
        w.Ref(o.sa);
        w.Ref(o.ia);
        SendToSession(s, msg, 0);
    }

    // Handles the three authority messages, which share the object lookup and the broadcast.
    // Releasing and assigning are quietly ignored unless the sender holds state authority, and in
    // that case nothing is broadcast.
    void OnAuthority(Conn& c, Member& me, Msg kind, Reader& r) {
        Session& s = *c.session;
        NetworkId id = r.U32();
        PlayerRef ia = kind == Msg::AssignIA ? r.Ref() : PlayerRef::None;
        if (!r.Ok()) return;
        auto it = s.objects.find(id);
        if (it == s.objects.end()) return;
        ObjectRec& o = it->second;
        switch (kind) {
            case Msg::RequestSA:
                // Always granted, in arrival order, except for another
                // player's own object.
                if (IsOthersPlayerObject(s, me.ref, id)) return Refused(c);
                o.sa = me.ref;
                break;
            case Msg::ReleaseSA:
                if (o.sa != me.ref) return;
                o.sa = PlayerRef::None;
                break;
            case Msg::AssignIA:
                if (o.sa != me.ref) return;
                o.ia = ia;
                break;
            default: return;
        }
        BroadcastAuthority(s, id, o);
    }

    // Records which object stands for the player; id 0 clears it. The record is what
    // IsOthersPlayerObject protects, so an object already claimed by another player, or the root
    // of its group, is refused.
    void OnSetPlayerObject(Conn& c, Member& me, Reader& r) {
        Session& s = *c.session;
        NetworkId id = r.U32();
        if (!r.Ok()) return;
        if (id == 0) s.playerObjects.erase(me.ref);
        else if (IsOthersPlayerObject(s, me.ref, id)) return Refused(c);
        else if (s.objects.count(id)) s.playerObjects[me.ref] = id;
        else return;
        auto msg = Body(Msg::PlayerObject);
        Writer w(msg);
        w.Ref(me.ref);
        w.U32(id);
        SendToSession(s, msg, c.id);
    }

    // The one way in for messages, with its gates in order: closed, greeted, rate limit, session,
    // scene. Each handler relies on the gates before it; the session handlers use c.session
    // without a check.
    void Handle(Conn& c, Msg kind, std::span<const uint8_t> body) {
        if (c.closed) return;
        if (!c.open) {
            if (kind != Msg::Hello) return Refuse(c, ShutdownReason::Error);
            Reader r(body);
            return OnHello(c, r);
        }
        if (!Count(c, c.messages, config.messagesPerSecond)) return;
        Reader r(body);
        switch (kind) {
            case Msg::JoinLobby: return OnJoinLobby(c, r);
            case Msg::Start: return OnStart(c, r);
            case Msg::Leave: return LeaveSession(c);
            default: break;
        }
        if (!c.session) return;
        Member* me = c.session->Find(c.id);
        if (!me) return;
        if (kind == Msg::SceneReady) return OnSceneReady(c, *me, r);
        // Allowed before the scene is in, unlike the object messages below.
        if (kind == Msg::IdBlockRequest) return GiveBlock(*c.session, *me);
        if (!me->ready) return;  // nothing else before the scene is in
        switch (kind) {
            case Msg::Spawn: return OnSpawn(c, *me, body);
            case Msg::Despawn: return OnDespawn(c, *me, r);
            case Msg::Delta: return OnDelta(c, *me, body);
            case Msg::Pose: return OnPose(c, *me, body);
            case Msg::PoseChanges: return OnPoseChanges(c, *me, body);
            case Msg::Rpc: return OnRpc(c, *me, r);
            case Msg::RequestSA:
            case Msg::ReleaseSA:
            case Msg::AssignIA: return OnAuthority(c, *me, kind, r);
            case Msg::SetPlayerObject: return OnSetPlayerObject(c, *me, r);
            default: return;
        }
    }
};

SessionCore::SessionCore(CoreConfig config) : impl(std::make_unique<Impl>(*this, std::move(config))) {}
SessionCore::~SessionCore() = default;

// Both times start at the core's current time, so the Hello timeout runs from here and not from
// zero.
void SessionCore::Connect(ConnId conn) {
    Conn c;
    c.id = conn;
    c.windowStartUs = impl->nowUs;
    c.connectedUs = impl->nowUs;
    impl->conns[conn] = c;
}

// Call it when the transport has dropped the connection. Output not yet taken is lost with the
// entry, so collect the reason for a kick first. TakeClosed does not report a connection that ends
// this way.
void SessionCore::Disconnect(ConnId conn) {
    auto it = impl->conns.find(conn);
    if (it == impl->conns.end()) return;
    impl->LeaveSession(it->second);
    impl->LeaveLobby(it->second);
    impl->conns.erase(it);
    impl->FlushLists(false);
}

// Handles every message in a packet, then flushes lists once, so several changes in one packet
// make one list. The reference to the connection holds throughout because handlers close
// connections without erasing them.
void SessionCore::Receive(ConnId from, std::span<const uint8_t> packet) {
    auto it = impl->conns.find(from);
    if (it == impl->conns.end()) return;
    Conn& c = it->second;
    bool ok = ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) { impl->Handle(c, kind, body); });
    if (!ok && !c.closed) impl->Kick(c, ShutdownReason::Error);
    impl->FlushLists(false);
}

void SessionCore::Advance(int64_t nowUs) {
    // Time does not run backwards: an earlier value is ignored, so the intervals and windows never
    // see a negative span.
    impl->nowUs = std::max(impl->nowUs, nowUs);
    impl->DropSilentConnections();
    impl->FlushLists(false);
}

size_t SessionCore::LobbyCount() const { return impl->lobbies.size(); }

size_t SessionCore::SessionStateBytes(const std::string& region, const std::string& session) const {
    auto it = impl->sessions.find({region, session});
    return it == impl->sessions.end() ? 0 : it->second->stateBytes;
}

// Gives each connection's bytes as one buffer, other messages first and poses after them. Closed
// connections are included, which is how a refusal or kick message gets out.
std::vector<std::pair<ConnId, std::vector<uint8_t>>> SessionCore::TakeOutput() {
    std::vector<std::pair<ConnId, std::vector<uint8_t>>> result;
    for (auto& [id, c] : impl->conns)
        if (!c.out.empty() || !c.poses.empty()) {
            c.out.insert(c.out.end(), c.poses.begin(), c.poses.end());
            c.poses.clear();
            result.emplace_back(id, std::exchange(c.out, {}));
        }
    return result;
}

void SessionCore::DrainOutput(
    const std::function<void(ConnId, std::span<const uint8_t>, std::span<const uint8_t>)>& send) {
    for (auto& [id, c] : impl->conns) {
        if (c.out.empty() && c.poses.empty()) continue;
        // The spans are good only during the call, as the buffers are cleared right after. The
        // callback must not connect or disconnect anyone, since the loop is walking the
        // connections. Clearing keeps the memory for the next round, where TakeOutput gives it
        // away.
        send(id, c.out, c.poses);
        c.out.clear();
        c.poses.clear();
    }
}

// Hands over the closures since the last call and empties the list, so each entry is reported
// once.
std::vector<std::pair<ConnId, ShutdownReason>> SessionCore::TakeClosed() { return std::exchange(impl->closedNow, {}); }

void SessionCore::RefreshLists() { impl->RefreshLists(); }

// Builds copies in creation order, with players in the order they joined. The result stays good
// after the sessions change.
std::vector<SessionCore::SessionView> SessionCore::Sessions() const {
    std::vector<const Session*> all;
    for (auto& [key, s] : impl->sessions) all.push_back(s.get());
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->createdSeq < b->createdSeq; });
    std::vector<SessionView> views;
    for (auto* s : all) {
        SessionView v{s->name, s->region, s->lobby, s->maxPlayers, {}, s->objects.size()};
        for (auto& m : s->members) v.players.push_back(m.ref);
        views.push_back(std::move(v));
    }
    return views;
}

// Empty when the session or object does not exist; PlayerRef::None when the object exists and
// nobody holds it.
std::optional<PlayerRef> SessionCore::StateAuthorityOf(const std::string& region, const std::string& session,
                                                       NetworkId id) const {
    auto it = impl->sessions.find({region, session});
    if (it == impl->sessions.end()) return std::nullopt;
    auto o = it->second->objects.find(id);
    if (o == it->second->objects.end()) return std::nullopt;
    return o->second.sa;
}

// A missing session, object, behaviour or property gives an empty result, the same as a property
// stored with no bytes.
std::vector<uint8_t> SessionCore::StoredProperty(const std::string& region, const std::string& session, NetworkId id,
                                                 size_t behaviour, size_t property) const {
    auto it = impl->sessions.find({region, session});
    if (it == impl->sessions.end()) return {};
    auto o = it->second->objects.find(id);
    if (o == it->second->objects.end()) return {};
    const ObjectState& st = o->second.state;
    if (behaviour >= st.size() || property >= st[behaviour].size()) return {};
    return st[behaviour][property];
}

}  // namespace plat::net
