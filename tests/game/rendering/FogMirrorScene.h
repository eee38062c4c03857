#pragma once
// The content's fog-and-mirror test scene in a headless world with the game's
// types and the shipped pipeline asset, the pipeline recording what it draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/core/SceneManager.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderPipeline.h"

namespace renderingtest {

using Kind = plat::RenderRecord::Kind;

class FogMirrorScene : public ::testing::Test {
protected:
    void SetUp() override {
        plat::WorldOptions o;
        o.contentDir = CONTENT_DIR;
        o.types = &game::GameTypes();
        world = std::make_unique<plat::World>(o);
        world->MakeCurrent();
        world->App().screenWidth = 1920;
        world->App().screenHeight = 1080;
        ASSERT_TRUE(world->Scenes().LoadSceneFileNow("Scenes/Tests/Fog And Mirror.scene"));
        Pipeline().SetBackend(&recorder);
        camera = plat::Camera::Main(*world);
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override {
        if (world) Pipeline().SetBackend(nullptr);
        world.reset();
    }

    plat::RenderPipeline& Pipeline() { return world->State<plat::RenderPipeline>(); }
    plat::GameObject* Find(const std::string& name) const { return world->Find(name); }
    // One frame, recorded from scratch.
    void Frame() {
        recorder.records.clear();
        world->Step(1);
    }
    // The records of one camera's renders, by its object's name.
    std::vector<const plat::RenderRecord*> Of(const std::string& cameraName, Kind kind) const {
        std::vector<const plat::RenderRecord*> out;
        for (auto* r : recorder.OfKind(kind))
            if (r->camera == cameraName) out.push_back(r);
        return out;
    }
    // The cameras that began, in order.
    std::vector<std::string> CamerasDrawn() const {
        std::vector<std::string> out;
        for (auto* r : recorder.OfKind(Kind::BeginCamera)) out.push_back(r->camera);
        return out;
    }

    std::unique_ptr<plat::World> world;
    plat::RenderRecorder recorder;
    plat::Camera* camera = nullptr;
};

}  // namespace renderingtest
