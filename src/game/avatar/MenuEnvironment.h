#pragma once
// The menu room around the menu character: its ceiling, floor and four
// walls, the materials they may wear and the room's image effects. A holder
// of scene values; nothing reads them while the menu runs.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Volume.h"

namespace game {

class MenuEnvironment : public plat::Component {
public:
    std::vector<plat::Ref<plat::Volume>> imageEffects;
    plat::Ref<plat::MeshRenderer> cieling, floor, wall1, wall2, wall3, wall4;
    std::vector<std::shared_ptr<plat::Material>> cielingMats, wallMats, floorMats;

    static void Describe(auto& t) {
        using E = MenuEnvironment;
        t.Field("imageEffects", &E::imageEffects);
        t.Field("cieling", &E::cieling).Field("floor", &E::floor);
        t.Field("wall1", &E::wall1).Field("wall2", &E::wall2).Field("wall3", &E::wall3).Field("wall4", &E::wall4);
        t.Field("cielingMats", &E::cielingMats).Field("wallMats", &E::wallMats).Field("floorMats", &E::floorMats);
    }
};

}  // namespace game
