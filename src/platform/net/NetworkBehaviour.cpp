/*
 * Links a behaviour to its networked object and, through that object, to the runner. Authority
 * questions, tick input and property writes go through the object reference and give a neutral
 * answer or do nothing while it is empty. A remote call passes FindRpc and BeginRpc, runs locally
 * in the Rpc template and finishes in EndRpc. The free functions at the end turn objects and
 * behaviours into ids and indices for call arguments, and back.
 */
#include "platform/net/NetworkBehaviour.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"

namespace plat::net {

// The slot is set to null, not erased, so the positions of the other behaviours in the list stay
// as they are.
NetworkBehaviour::~NetworkBehaviour() {
    if (NetworkObject* o = object.Get())
        for (auto& b : o->live)
            if (b == this) b = nullptr;
}

// The parent search covers the time before the object reference is set. The authority queries
// below skip it and answer false or None until then.
NetworkObject* NetworkBehaviour::Object() const {
    if (auto* o = object.Get()) return o;
    return gameObject ? gameObject->GetComponentInParent<NetworkObject>(true) : nullptr;
}

NetworkRunner* NetworkBehaviour::Runner() const {
    NetworkObject* o = Object();
    return o ? o->Runner() : nullptr;
}

bool NetworkBehaviour::HasStateAuthority() const {
    NetworkObject* o = object.Get();
    return o && o->HasStateAuthority();
}
bool NetworkBehaviour::HasInputAuthority() const {
    NetworkObject* o = object.Get();
    return o && o->HasInputAuthority();
}
bool NetworkBehaviour::IsProxy() const {
    NetworkObject* o = object.Get();
    return o && o->IsProxy();
}
PlayerRef NetworkBehaviour::StateAuthority() const {
    NetworkObject* o = object.Get();
    return o ? o->StateAuthority() : PlayerRef::None;
}
PlayerRef NetworkBehaviour::InputAuthority() const {
    NetworkObject* o = object.Get();
    return o ? o->InputAuthority() : PlayerRef::None;
}

// The baseline is the encoded form of each property now, so the first DetectChanges reports just
// what changed after this call.
ChangeDetector NetworkBehaviour::GetChangeDetector() {
    ChangeDetector d;
    d.owner.Reset(this);
    d.baseline.resize(properties.size());
    for (size_t i = 0; i < properties.size(); ++i) properties[i]->Encode(d.baseline[i]);
    return d;
}

// The result is the position in declaration order, which is also the call's number on the wire.
int NetworkBehaviour::FindRpc(const void* fn, const std::type_info& type) const {
    for (size_t i = 0; i < rpcs.size(); ++i)
        if (rpcs[i].matches(fn, type)) return static_cast<int>(i);
    return -1;
}

bool NetworkBehaviour::BeginRpc(int rpcIndex, bool encoded, const std::vector<uint8_t>& payload, RpcInfo& info) {
    if (rpcIndex < 0) {
        LogNet(LogLevel::Error, "a remote call that was never declared was not sent");
        return false;
    }
    // The negative index must be ruled out before this lookup.
    std::string name = rpcs[static_cast<size_t>(rpcIndex)].name;
    if (!encoded || payload.size() > kMaxRpcPayloadBytes) {
        LogNet(LogLevel::Error, name + " was dropped: an argument is over the limits");
        return false;
    }
    NetworkObject* o = object.Get();
    NetworkRunner* r = o ? o->Runner() : nullptr;
    if (!entered || !r) {
        LogNet(LogLevel::Error, name + " was dropped: the object is not in a session");
        return false;
    }
    // On false, Rpc returns without running the call locally and without calling EndRpc.
    return r->SendRpc(*this, rpcIndex, payload, info);
}

void NetworkBehaviour::EndRpc() {
    if (NetworkRunner* r = Runner()) r->EndRpc();
}

const NetworkInput* NetworkBehaviour::TickInput() const {
    NetworkObject* o = object.Get();
    NetworkRunner* r = o ? o->Runner() : nullptr;
    return r ? r->TickInputFor(*o) : nullptr;
}

// Without state authority the new value stays in the property, but the runner is not told, so it
// is not queued for sharing.
void NetworkBehaviour::PropertyWritten() {
    NetworkObject* o = object.Get();
    if (!o || !o->HasStateAuthority()) return;
    if (NetworkRunner* r = o->Runner()) r->MarkDirty(*this);
}

void NetworkBehaviour::LogNet(LogLevel level, std::string_view text) const {
    if (!gameObject) return;
    GetLog().Write(level, "Network: " + gameObject->Name() + ": " + std::string(text));
}

// ---- lookups for the argument codecs ----

NetworkObject* FindNetworkObject(NetworkRunner* runner, NetworkId id) {
    return runner && id ? runner->FindObject(id) : nullptr;
}

// Null when the id is unknown, the index is past the end, or the behaviour in that slot is gone.
NetworkBehaviour* FindNetworkBehaviour(NetworkRunner* runner, NetworkId id, size_t index) {
    NetworkObject* o = FindNetworkObject(runner, id);
    if (!o || index >= o->Behaviours().size()) return nullptr;
    return o->Behaviours()[index].Get();
}

// Zero stands for no object; FindNetworkObject turns it back into null on the receiving side.
NetworkId IdOfObject(const NetworkObject* obj) { return obj && obj->IsValid() ? obj->Id() : 0; }

NetworkId IdOfBehaviourObject(const NetworkBehaviour* b) {
    return b ? IdOfObject(b->Object()) : 0;
}

int IndexOfBehaviour(const NetworkBehaviour* b) { return b ? b->BehaviourIndex() : -1; }

}  // namespace plat::net
