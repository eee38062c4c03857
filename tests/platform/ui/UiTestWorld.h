/*
 * Gives UI tests a gtest fixture that owns a type registry and a world built on it. The
 * constructor registers the UI types before the world exists and makes that world current. The
 * builders then create objects in it, and a test forms a hierarchy by passing one builder's object
 * as the parent of the next.
 */
#pragma once
// A headless world with the UI types, and small builders for UI objects.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTypes.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        plat::ui::RegisterUiTypes(types);
        plat::WorldOptions o;
        o.contentDir = CONTENT_DIR;
        o.types = &types;
        world = std::make_unique<plat::World>(o);
        world->MakeCurrent();
    }

    // Loads tests/fixtures/ui/<file> as the active scene.
    void LoadFixture(const std::string& file) {
        std::ifstream in(std::string(TEST_FIXTURES) + "/ui/" + file);
        // A failed ASSERT returns from this helper only, so a test that must not go on checks
        // HasFatalFailure() after the call.
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        world->GetAssets().PutJson("Scenes/" + file, plat::Json::parse(text.str()));
        ASSERT_TRUE(world->LoadSceneFileNow("Scenes/" + file));
    }

    plat::GameObject* MakeCanvas(const std::string& name = "Canvas") {
        auto* obj = world->CreateGameObject(name);
        obj->AddComponent<plat::ui::RectTransform>();
        obj->AddComponent<plat::ui::Canvas>();
        return obj;
    }

    // An element under `parent` with the given anchors, position and size.
    plat::ui::RectTransform* MakeRect(const std::string& name, plat::GameObject* parent, plat::Vector2 size,
                                      plat::Vector2 position = {}, plat::Vector2 anchorMin = {0.5f, 0.5f},
                                      plat::Vector2 anchorMax = {0.5f, 0.5f}) {
        auto* obj = world->CreateGameObject(name, &parent->transform);
        auto* rt = obj->AddComponent<plat::ui::RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }

    // Declared before the world so that it is destroyed after it: the world's options carry a
    // pointer to this registry, not a copy.
    plat::TypeRegistry types;
    std::unique_ptr<plat::World> world;
};

}  // namespace uitest
