#include "game/core/NetManager.h"

#include "platform/core/World.h"

namespace game {

void NetManager::LoadLevel(int sceneName, const plat::net::StartArgs&, bool lobby, bool menu) {
    loadRequests.push_back({sceneName, lobby, menu});
    int index = menu ? 1 : sceneName;
    if (index >= 0) GetWorld().LoadScene(index);
}

}  // namespace game
