/*
 * Gives the render tests a fixture that builds a fresh world for each test and fills it on
 * request. The constructor registers the component types, creates the world from them, makes it
 * current and fixes the resolution. The helpers then add cameras and boxes to that world and
 * return plain pointers to components that belong to it.
 */
#pragma once
// A headless world with the render types registered, and object builders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Volume.h"

namespace rendertest {

class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        types.Register<plat::Camera>("Camera");
        types.Register<plat::Light>("Light");
        types.Register<plat::MeshFilter>("MeshFilter");
        types.Register<plat::MeshRenderer>("MeshRenderer");
        types.Register<plat::Volume>("Volume");
        types.Register<plat::RenderSettings>("RenderSettings");
        plat::WorldOptions o;
        o.types = &types;
        o.contentDir = CONTENT_DIR;
        world = std::make_unique<plat::World>(o);
        world->MakeCurrent();
        // Tests rely on this size, for example when they expect a camera copy 1600 wide.
        world->App().SetResolution(1600, 900, false);
    }

    plat::Camera* MakeCamera(const std::string& name, plat::Vector3 position = {}, plat::Vector3 euler = {}) {
        auto* obj = world->CreateGameObject(name);
        obj->transform.SetPositionAndRotation(position, plat::Quaternion::Euler(euler));
        return obj->AddComponent<plat::Camera>();
    }

    plat::MeshRenderer* MakeBox(const std::string& name, plat::Vector3 position, std::shared_ptr<plat::Material> m,
                                plat::Vector3 size = {1, 1, 1}) {
        auto* obj = world->CreateGameObject(name);
        obj->transform.SetPosition(position);
        auto* filter = obj->AddComponent<plat::MeshFilter>();
        filter->mesh = plat::PrimitiveType::Box;
        filter->size = size;
        auto* r = obj->AddComponent<plat::MeshRenderer>();
        // One material means one slot; tests that need more set them afterwards.
        r->SetSharedMaterials({std::move(m)});
        return r;
    }

    static std::shared_ptr<plat::Material> Lit(const std::string& name, int queue = 2000) {
        auto m = std::make_shared<plat::Material>(plat::Shader::Find("Lit"), name);
        m->renderQueue = queue;
        return m;
    }

    // The world is given this registry's address, so it is declared first and destroyed after the
    // world.
    plat::TypeRegistry types;
    std::unique_ptr<plat::World> world;
};

}  // namespace rendertest
