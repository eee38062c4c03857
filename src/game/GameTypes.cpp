#include "game/GameTypes.h"

#include "game/account/GiveRandomUsernameOrPassword.h"
#include "game/account/PasswordHideToggle.h"
#include "game/account/SaveAndLoad.h"
#include "game/account/TolvaneStartup.h"
#include "game/core/DummyNetBehaviour.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/JoinSessionOfMyName.h"
#include "game/core/NetCallbacks.h"
#include "game/core/PasteIntoMe.h"
#include "game/core/PrivateGame.h"
#include "game/core/NetManager.h"
#include "game/core/Player.h"
#include "game/core/RandomSoundPlayer2000.h"
#include "game/core/UIStuffSetter.h"
#include "platform/PlatformTypes.h"
#include "platform/core/Reflection.h"

namespace game {

namespace {
plat::TypeRegistry Build() {
    plat::TypeRegistry types;
    plat::RegisterPlatformTypes(types);
    types.Register<DummyNetBehaviour>("DummyNetBehaviour");
    types.Register<GameManager>("GameManager");
    types.Register<GiveRandomUsernameOrPassword>("GiveRandomUsernameOrPassword");
    types.Register<InputManager>("InputManager");
    types.Register<JoinSessionOfMyName>("JoinSessionOfMyName");
    types.Register<PrivateGame>("PrivateGame");
    types.Register<PasteIntoMe>("PasteIntoMe");
    types.Register<NetCallbacks>("NetCallbacks");
    types.Register<NetManager>("NetManager");
    types.Register<PasswordHideToggle>("PasswordHideToggle");
    types.Register<Player>("Player");
    types.Register<RandomSoundPlayer2000>("RandomSoundPlayer2000");
    types.Register<SaveAndLoad>("SaveAndLoad");
    types.Register<TolvaneStartup>("TolvaneStartup");
    types.Register<UIStuffSetter>("UIStuffSetter");
    return types;
}
}  // namespace

const plat::TypeRegistry& GameTypes() {
    static const plat::TypeRegistry types = Build();
    return types;
}

}  // namespace game
