/*
 * Checks the typed room name, gathers the arguments for a shared session and hands them to the
 * NetManager, which continues from there. An empty name or one with a '#' only brings up a
 * notification, and without a NetManager the attempt ends with a log entry.
 */
#include "game/core/PrivateGame.h"

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/UIStuff.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/net/NetworkRunner.h"

namespace game {

namespace net = plat::net;

void PrivateGame::JoinOrCreatePrivateGame() {
    const std::string name = roomName ? roomName->GetText() : std::string();
    if (name.empty()) {
        UIStuff::ShowNotification(LangStrings::Get().errorEnterARoomName);
        return;
    }
    if (name.find('#') != std::string::npos) {
        UIStuff::ShowNotification(LangStrings::Get().privateRoomIllegalCharacter);
        return;
    }
    plat::GameObject* holder = FindWithTag("NetManager");
    NetManager* manager = holder ? holder->GetComponent<NetManager>() : nullptr;
    if (!manager) {
        GetLog().Error("No NetManager to start the private room with");
        return;
    }
    // Private rooms are shared sessions, offline too; joined when they exist.
    net::StartArgs args;
    args.mode = net::GameMode::Shared;
    args.sessionName = name;
    // The scene manager is taken from the object that holds the NetManager; the check above
    // guarantees that this object exists.
    args.sceneManager.Reset(holder->GetComponent<net::NetworkSceneManager>());
    args.scene = net::SceneRef(2);
    args.customLobbyName = NetManager::kLobbyName;
    args.appSettings = CommonVars::Get().appSettings;
    args.auth = AccountInfo::Get().authValues;
    // The level number passed here is the same 2 that args.scene carries.
    manager->CheckUserInfoThenLoadLevel(2, args, false, false);
}

}  // namespace game
