#pragma once
// A component of a networked object that takes part in the session: it has
// networked properties (NetworkProperty.h), remote calls, and hooks for the
// object's entry, each tick, each render and the players coming and going.
//
// Remote calls are member functions declared once, in a fixed order (the
// order is their number on the wire), and sent with Rpc:
//
//   Player() { DeclareRpc("RPC_Hit", &Player::RPC_Hit); }
//   void RPC_Hit(float damage, Vector3 enemyPos, plat::net::RpcInfo info);
//   ...
//   Rpc(&Player::RPC_Hit, 10.0f, pos);
//
// A call runs at once on the sender, inside Rpc, then on every other peer
// when it arrives. A trailing RpcInfo parameter receives the call's source.
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/net/NetworkInput.h"
#include "platform/net/NetworkProperty.h"
#include "platform/net/SessionTypes.h"
#include "platform/net/Wire.h"

namespace plat::net {

class NetworkObject;
class NetworkRunner;
class NetworkBehaviour;

// Lookups the argument codecs need (the runner defines them).
NetworkObject* FindNetworkObject(NetworkRunner* runner, NetworkId id);
NetworkBehaviour* FindNetworkBehaviour(NetworkRunner* runner, NetworkId id, size_t index);
NetworkId IdOfObject(const NetworkObject* obj);
NetworkId IdOfBehaviourObject(const NetworkBehaviour* b);
int IndexOfBehaviour(const NetworkBehaviour* b);

namespace detail {

template <class T>
struct RefTarget {
    static constexpr bool isRef = false;
};
template <class U>
struct RefTarget<Ref<U>> {
    static constexpr bool isRef = true;
    using type = U;
};

template <class T>
bool WriteRpcArg(Writer& w, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        w.Bool(v);
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == 4, "remote-call enums are 32-bit");
        w.I32(static_cast<int32_t>(v));
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        w.Raw(&v, sizeof(T));
    } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Quaternion>) {
        w.Raw(&v, sizeof(T));
    } else if constexpr (std::is_same_v<T, PlayerRef>) {
        w.Ref(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        auto len = Utf8Length(v);
        if (!len || *len > kMaxRpcStringCodePoints) return false;
        w.Str(v);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        if (v.size() > kMaxRpcListEntries) return false;
        w.VarU(v.size());
        for (auto& s : v)
            if (!WriteRpcArg(w, s)) return false;
    } else if constexpr (RefTarget<T>::isRef) {
        using U = typename RefTarget<T>::type;
        if constexpr (std::is_same_v<U, NetworkObject>) {
            w.U32(IdOfObject(v.Get()));
        } else {
            static_assert(std::is_base_of_v<NetworkBehaviour, U>, "remote calls pass networked objects and behaviours");
            const NetworkBehaviour* b = v.Get();
            w.U32(IdOfBehaviourObject(b));
            int i = IndexOfBehaviour(b);
            w.VarU(i < 0 ? 0u : static_cast<unsigned>(i));
        }
    } else {
        static_assert(sizeof(T) == 0, "this type cannot be a remote-call argument");
    }
    return true;
}

template <class T>
bool ReadRpcArg(Reader& r, T& v, NetworkRunner* runner) {
    if constexpr (std::is_same_v<T, bool>) {
        v = r.Bool();
    } else if constexpr (std::is_enum_v<T>) {
        v = static_cast<T>(r.I32());
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_same_v<T, Vector2> ||
                         std::is_same_v<T, Vector3> || std::is_same_v<T, Quaternion>) {
        r.Raw(&v, sizeof(T));
    } else if constexpr (std::is_same_v<T, PlayerRef>) {
        v = r.Ref();
    } else if constexpr (std::is_same_v<T, std::string>) {
        v = r.Str(kMaxRpcPayloadBytes);
        auto len = Utf8Length(v);
        if (!len || *len > kMaxRpcStringCodePoints) return false;
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        size_t n = r.Count(kMaxRpcListEntries);
        v.resize(n);
        for (auto& s : v)
            if (!ReadRpcArg(r, s, runner)) return false;
    } else if constexpr (RefTarget<T>::isRef) {
        using U = typename RefTarget<T>::type;
        NetworkId id = r.U32();
        if constexpr (std::is_same_v<U, NetworkObject>) {
            v.Reset(FindNetworkObject(runner, id));
        } else {
            size_t index = r.Count(kMaxBehavioursPerObject);
            v.Reset(dynamic_cast<U*>(FindNetworkBehaviour(runner, id, index)));
        }
    }
    return r.Ok();
}

template <class... P>
struct LastIsInfo : std::false_type {};
template <class L>
struct LastIsInfo<L> : std::is_same<std::remove_cvref_t<L>, RpcInfo> {};
template <class F, class S, class... R>
struct LastIsInfo<F, S, R...> : LastIsInfo<S, R...> {};

template <class... P>
struct RpcParams {
    static constexpr bool hasInfo = LastIsInfo<P...>::value;
    static constexpr size_t argCount = sizeof...(P) - (hasInfo ? 1 : 0);
    template <size_t... I>
    static auto Args(std::index_sequence<I...>)
        -> std::tuple<std::remove_cvref_t<std::tuple_element_t<I, std::tuple<P...>>>...>;
    using ArgsTuple = decltype(Args(std::make_index_sequence<argCount>{}));
};

template <bool HasInfo, class C, class Fn, class Tuple>
void CallRpc(C& obj, Fn fn, Tuple& args, const RpcInfo& info) {
    std::apply(
        [&](auto&... a) {
            if constexpr (HasInfo) (obj.*fn)(a..., info);
            else (obj.*fn)(a...);
        },
        args);
}

}  // namespace detail

class NetworkBehaviour : public Component {
public:
    ~NetworkBehaviour() override;

    // ---- hooks ----
    // The object entered the session on this peer; properties are valid.
    virtual void Spawned() {}
    // The object leaves the session on this peer (not at runner shutdown);
    // properties are still readable.
    virtual void Despawned() {}
    virtual void FixedUpdateNetwork() {}
    virtual void Render() {}
    virtual void PlayerJoined(PlayerRef /*player*/) {}
    // Authority still names the leaving player here.
    virtual void PlayerLeft(PlayerRef /*player*/) {}
    virtual void StateAuthorityChanged() {}

    // ---- the object and its session ----
    NetworkObject* Object() const;
    NetworkRunner* Runner() const;
    bool IsEntered() const { return entered; }
    bool HasStateAuthority() const;
    bool HasInputAuthority() const;
    bool IsProxy() const;
    PlayerRef StateAuthority() const;
    PlayerRef InputAuthority() const;
    int BehaviourIndex() const { return index; }

    // This tick's input, in FixedUpdateNetwork of a behaviour whose object
    // the local player has input authority over.
    template <class T>
    bool GetInput(T& out) const {
        const NetworkInput* in = TickInput();
        return in && in->TryGet(out);
    }

    // A change detector over the current local state (its baseline).
    ChangeDetector GetChangeDetector();
    const std::vector<NetPropertyBase*>& Properties() const { return properties; }

    // ---- remote calls ----
    template <class C, class... P>
    void DeclareRpc(const char* name, void (C::*fn)(P...)) {
        static_assert(std::is_base_of_v<NetworkBehaviour, C>);
        using Params = detail::RpcParams<P...>;
        RpcEntry e;
        e.name = name;
        e.matches = [fn](const void* other, const std::type_info& type) {
            return type == typeid(fn) && *static_cast<decltype(fn) const*>(other) == fn;
        };
        e.invoke = [fn](NetworkBehaviour& self, Reader& r, const RpcInfo& info, NetworkRunner* runner) {
            auto* obj = dynamic_cast<C*>(&self);
            if (!obj) return false;
            auto values = typename Params::ArgsTuple();
            bool ok = std::apply([&](auto&... a) { return (detail::ReadRpcArg(r, a, runner) && ... && true); }, values);
            if (!ok || !r.Ok() || !r.AtEnd()) return false;
            detail::CallRpc<Params::hasInfo>(*obj, fn, values, info);
            return true;
        };
        rpcs.push_back(std::move(e));
    }

    // Runs the call here at once, then on every other peer. False (logged)
    // when the call cannot be sent: not declared, the object is not in the
    // session, or an argument breaks the limits.
    template <class C, class... P, class... A>
    bool Rpc(void (C::*fn)(P...), A&&... args) {
        using Params = detail::RpcParams<P...>;
        static_assert(sizeof...(A) == Params::argCount, "wrong number of remote-call arguments");
        auto* obj = dynamic_cast<C*>(this);
        int rpcIndex = obj ? FindRpc(&fn, typeid(fn)) : -1;
        auto values = typename Params::ArgsTuple(std::forward<A>(args)...);
        std::vector<uint8_t> payload;
        Writer w(payload);
        bool encoded = std::apply([&](const auto&... a) { return (detail::WriteRpcArg(w, a) && ... && true); }, values);
        RpcInfo info;
        if (!BeginRpc(rpcIndex, encoded, payload, info)) return false;
        detail::CallRpc<Params::hasInfo>(*obj, fn, values, info);
        EndRpc();
        return true;
    }
    std::string_view RpcName(size_t rpcIndex) const {
        return rpcIndex < rpcs.size() ? std::string_view(rpcs[rpcIndex].name) : std::string_view();
    }

private:
    friend class NetPropertyBase;
    friend class NetworkObject;
    friend class NetworkRunner;
    friend class Replicator;
    friend class ChangeDetector;

    struct RpcEntry {
        const char* name = "";
        std::function<bool(const void*, const std::type_info&)> matches;
        std::function<bool(NetworkBehaviour&, Reader&, const RpcInfo&, NetworkRunner*)> invoke;
    };

    int FindRpc(const void* fn, const std::type_info& type) const;
    bool BeginRpc(int rpcIndex, bool encoded, const std::vector<uint8_t>& payload, RpcInfo& info);
    void EndRpc();
    const NetworkInput* TickInput() const;
    void PropertyWritten();
    void LogNet(LogLevel level, std::string_view text) const;

    std::vector<NetPropertyBase*> properties;
    std::vector<RpcEntry> rpcs;
    Ref<NetworkObject> object;
    int index = -1;
    bool entered = false;
    bool dirtyQueued = false;
    bool fullPending = false;
    bool inPasses = true;  // gets FixedUpdateNetwork and Render
};

}  // namespace plat::net
