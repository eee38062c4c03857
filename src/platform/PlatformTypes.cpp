/*
 * Fills the type registry that turns type names in data into components, delegating the UI,
 * physics and network groups to their own functions.
 */
#include "platform/PlatformTypes.h"

#include <nlohmann/json.hpp>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/net/NetTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Volume.h"
#include "platform/ui/UiTypes.h"

namespace plat {

// The strings matter beyond creation: ApplyAnimatedValue compares a curve's component name with
// the registered type name, so renaming one here stops the curves that use the old name.
void RegisterPlatformTypes(TypeRegistry& types) {
    types.Register<Animation>("Animation");
    types.Register<Animator>("Animator");
    types.Register<AudioSource>("AudioSource");
    types.Register<AudioListener>("AudioListener");
    types.Register<Volume>("Volume");
    types.Register<Camera>("Camera");
    types.Register<Light>("Light");
    types.Register<LensFlare>("LensFlare");
    types.Register<ReflectionProbe>("ReflectionProbe");
    types.Register<RenderSettings>("RenderSettings");
    types.Register<MeshFilter>("MeshFilter");
    types.Register<MeshRenderer>("MeshRenderer");
    types.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    types.Register<ParticleSystem>("ParticleSystem");
    // The group functions write into the same registry, so their names share one namespace with
    // those here.
    ui::RegisterUiTypes(types);
    RegisterPhysicsTypes(types);
    // Registered without its C++ namespace; data must say "NavMeshAgent".
    types.Register<nav::NavMeshAgent>("NavMeshAgent");
    net::RegisterNetTypes(types);
}

}  // namespace plat
