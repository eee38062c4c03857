#include "platform/PlatformTypes.h"

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/render/Volume.h"
#include "platform/ui/UiTypes.h"

namespace plat {

void RegisterPlatformTypes(TypeRegistry& types) {
    types.Register<Animation>("Animation");
    types.Register<Animator>("Animator");
    types.Register<AudioSource>("AudioSource");
    types.Register<AudioListener>("AudioListener");
    types.Register<Volume>("Volume");
    ui::RegisterUiTypes(types);
}

}  // namespace plat
