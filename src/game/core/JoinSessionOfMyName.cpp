/*
 * Starts a shared-mode session named after this component's own object, by filling the start
 * arguments and handing them to the tagged NetManager.
 */
#include "game/core/JoinSessionOfMyName.h"

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetManager.h"
#include "platform/core/GameObject.h"
#include "platform/net/NetworkRunner.h"

namespace game {

namespace net = plat::net;

void JoinSessionOfMyName::JoinSession() {
    plat::GameObject* holder = FindWithTag("NetManager");
    NetManager* manager = holder ? holder->GetComponent<NetManager>() : nullptr;
    // Covers both a missing tagged object and one without the component; nothing is started then.
    if (!manager) return;
    const std::string name = gameObject->Name();
    const int index = NetManager::SessionNameSceneIndex(GetWorld(), name);
    net::StartArgs args;
    args.mode = net::GameMode::Shared;
    args.sessionName = name;
    args.sceneManager.Reset(holder->GetComponent<net::NetworkSceneManager>());
    // The index derived from the name goes into both args.scene and the final call, so the two
    // agree.
    args.scene = NetManager::GetSessionSceneRef(index);
    args.customLobbyName = NetManager::kLobbyName;
    args.appSettings = CommonVars::Get().appSettings;
    args.auth = AccountInfo::Get().authValues;
    manager->CheckUserInfoThenLoadLevel(index, args, false, false);
}

}  // namespace game
