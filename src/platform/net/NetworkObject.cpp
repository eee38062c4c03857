/*
 * Forwards authority requests to the runner and tells the runner when the object goes away.
 * Without a runner, requests return false and a release does nothing.
 */
#include "platform/net/NetworkObject.h"

#include "platform/net/NetworkRunner.h"

namespace plat::net {

bool NetworkObject::IsValid() const { return entered && runnerPtr != nullptr; }

// The plain pointer serves while entered; before that, the tracked reference is used.
NetworkRunner* NetworkObject::Runner() const { return entered ? runnerPtr : runner.Get(); }

PlayerRef NetworkObject::LocalPlayerOfRunner() const { return runnerPtr ? runnerPtr->LocalPlayer() : PlayerRef::None; }

bool NetworkObject::RequestStateAuthority() {
    NetworkRunner* r = runner.Get();
    return r && r->RequestStateAuthority(*this);
}

void NetworkObject::ReleaseStateAuthority() {
    if (NetworkRunner* r = runner.Get()) r->ReleaseStateAuthority(*this);
}

bool NetworkObject::AssignInputAuthority(PlayerRef player) {
    NetworkRunner* r = runner.Get();
    return r && r->AssignInputAuthority(*this, player);
}

void NetworkObject::OnDestroy() {
    if (NetworkRunner* r = runner.Get()) r->Forget(*this);
}

// Covers objects destroyed without OnDestroy; after OnDestroy, Forget may run a second time.
NetworkObject::~NetworkObject() {
    if (NetworkRunner* r = runner.Get()) r->Forget(*this);
}

}  // namespace plat::net
