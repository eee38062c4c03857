#include "game/GameTypes.h"

#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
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
    types.Register<GameManager>("GameManager");
    types.Register<InputManager>("InputManager");
    types.Register<NetManager>("NetManager");
    types.Register<Player>("Player");
    types.Register<RandomSoundPlayer2000>("RandomSoundPlayer2000");
    types.Register<UIStuffSetter>("UIStuffSetter");
    return types;
}
}  // namespace

const plat::TypeRegistry& GameTypes() {
    static const plat::TypeRegistry types = Build();
    return types;
}

}  // namespace game
