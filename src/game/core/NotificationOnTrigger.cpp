/*
 * Shows the toast only when the touching object itself has both tag and Player component and this
 * client holds its input authority.
 */
#include "game/core/NotificationOnTrigger.h"

#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/physics/Collider.h"

namespace game {

void NotificationOnTrigger::OnTriggerEnter(plat::Collider& other) {
    plat::GameObject* touched = other.gameObject;
    if (!touched || !touched->CompareTag("Player")) return;
    Player* player = touched->GetComponent<Player>();
    if (!player || !player->HasInputAuthority()) return;
    UIStuff::ShowNotification(notification.Get(GetWorld()));
}

}  // namespace game
