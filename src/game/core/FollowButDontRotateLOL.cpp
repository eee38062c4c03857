#include "game/core/FollowButDontRotateLOL.h"

#include "platform/core/GameObject.h"

namespace game {

// The offset is taken from the parent the tag sits under; a tag that is
// already on its own keeps the offset it has.
void FollowButDontRotateLOL::Detach() {
    plat::Transform& me = GetTransform();
    if (!me.Parent()) return;
    delta = me.LocalPosition();
    me.SetParent(nullptr, true);
    detached = true;
}

// The session collects the tag with its player, so it leaves the player's
// hierarchy only once it has entered.
void FollowButDontRotateLOL::OnEnable() {
    if (IsEntered() && !inACar) Detach();
}

void FollowButDontRotateLOL::Spawned() {
    Detach();
    if (HasInputAuthority()) gameObject->SetActive(false);  // a player never sees its own tag
}

// The tag left its player's hierarchy: it goes with its player.
void FollowButDontRotateLOL::Despawned() {
    if (detached && !gameObject->IsDead()) Destroy(gameObject);
}

void FollowButDontRotateLOL::OnLateUpdate() {
    plat::Transform* target = toFollow.Get();
    if (!target) {
        if (detached && !inACar) Destroy(gameObject);  // the player is gone
        return;
    }
    if (!target->gameObject->ActiveInHierarchy() || inACar) return;
    GetTransform().SetPosition(target->Position() + delta);
}

void FollowButDontRotateLOL::IGotInACar(plat::Ref<plat::Transform> newPos, bool follow) {
    plat::Transform& me = GetTransform();
    if (follow) {
        plat::Transform* seat = newPos.Get();
        if (!seat) return;
        inACar = true;
        me.SetParent(seat, true);
        me.SetPosition(seat->Position() + delta);
    } else {
        inACar = false;
        me.SetParent(nullptr, true);
        detached = true;
    }
}

}  // namespace game
