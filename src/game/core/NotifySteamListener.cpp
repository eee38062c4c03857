/*
 * Waits in a routine until the parent player has spawned, then checks it again, as it may be gone
 * by then. The fallback listener is updated last, once this object's own listener is enabled.
 */
#include "game/core/NotifySteamListener.h"

#include "game/core/Player.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace game {

void NotifySteamListener::OnStart() { StartRoutine(HandOver()); }

plat::Routine NotifySteamListener::HandOver() {
    plat::Ref<Player> player(gameObject->GetComponentInParent<Player>(true));
    if (!player) co_return;
    co_await plat::Until{[player] { return !player || player->spawned; }};
    if (!player || !player->IsEntered() || !player->HasInputAuthority()) co_return;
    auto* listener = GetComponent<plat::AudioListener>();
    if (!listener) listener = gameObject->AddComponent<plat::AudioListener>();
    listener->SetEnabled(true);
    Player::UpdateFallbackListener(GetWorld());
}

}  // namespace game
