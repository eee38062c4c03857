#pragma once
// The persistent owner of the player's sessions. The session engine lands
// separately; until then a level load replaces the scene directly.
#include <vector>

#include "platform/core/Component.h"
#include "platform/net/SessionTypes.h"

namespace game {

class NetManager : public plat::Component {
public:
    struct LoadRequest {
        int sceneName;
        bool lobby;
        bool menu;
    };

    void LoadLevel(int sceneName, const plat::net::StartArgs& args, bool lobby, bool menu);
    const std::vector<LoadRequest>& LoadRequests() const { return loadRequests; }

private:
    std::vector<LoadRequest> loadRequests;
};

}  // namespace game
