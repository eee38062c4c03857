/*
 * Builds the world that the physics tests run in. The constructor registers the component types
 * first, since MakeWorld hands the new world a pointer to that registry. Scene content comes from
 * JSON, put into the world's assets and then loaded, or from builders that stack on one another:
 * Body and Trigger both start from Box. Nothing here steps the world except what loading a scene
 * may do, so a test decides when simulation runs.
 */
#pragma once
// A headless peer with the physics types, one fixed step per frame, and
// helpers to build small scenes in code or from tests/fixtures/physics.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"

namespace physics_test {

using namespace plat;

// Writes every trigger and collision callback of its object as a line.
struct EventLog : Component {
    std::vector<std::string> lines;
    // Gets one entry per "begin" or "touch" line, in the same order. Trigger lines add none, so an
    // index into lines is not an index here once both kinds have been logged.
    std::vector<Collision> collisions;
    void OnTriggerEnter(Collider& other) override { lines.push_back("enter " + other.gameObject->Name()); }
    void OnTriggerStay(Collider& other) override { lines.push_back("stay " + other.gameObject->Name()); }
    void OnTriggerExit(Collider& other) override { lines.push_back("exit " + other.gameObject->Name()); }
    void OnCollisionEnter(const Collision& c) override {
        lines.push_back("begin " + c.gameObject->Name());
        collisions.push_back(c);
    }
    void OnCollisionStay(const Collision& c) override {
        lines.push_back("touch " + c.gameObject->Name());
        collisions.push_back(c);
    }
    int Count(const std::string& line) const {
        int n = 0;
        // Compares whole lines, so "enter Player" does not count "enter Player2".
        for (auto& l : lines) n += l == line;
        return n;
    }
};

// A file that cannot be opened leaves the text empty, and parsing empty text throws, so the test
// fails here.
inline Json ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TEST_FIXTURES) + "/physics/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

class PhysicsFixture : public ::testing::Test {
public:
    PhysicsFixture() {
        RegisterPhysicsTypes(types);
        types.Register<EventLog>("EventLog");
        world = MakeWorld();
    }

    std::unique_ptr<World> MakeWorld() {
        WorldOptions o;
        o.contentDir = CONTENT_DIR;
        o.types = &types;
        o.frameDt = 0.02;
        auto w = std::make_unique<World>(o);
        // The newest world becomes the current one. A test that makes a second world must call
        // MakeCurrent on the first before going back to it.
        w->MakeCurrent();
        return w;
    }

    PhysicsWorld& Physics() { return PhysicsWorld::Of(*world); }

    // Loads tests/fixtures/physics/<name> (and the meshes it names) as a scene.
    void LoadFixture(const std::string& name, const std::vector<std::string>& meshes = {}) {
        // Meshes go in before the scene is loaded, under the same "Physics/" prefix.
        for (auto& m : meshes) world->GetAssets().PutJson("Physics/" + m, ReadFixture(m));
        world->GetAssets().PutJson("Physics/" + name, ReadFixture(name));
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_TRUE(world->LoadSceneFileNow("Physics/" + name));
    }

    GameObject* Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
        GameObject* o = world->CreateGameObject(name);
        o->SetLayer(layer);
        o->transform.SetPosition(position);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }

    GameObject* Trigger(const std::string& name, Vector3 position, Vector3 size) {
        GameObject* o = Box(name, position, size, 8);
        o->GetComponent<BoxCollider>()->SetTrigger(true);
        o->AddComponent<EventLog>();
        return o;
    }

    // A player-like character: the sensor on the root, then the controller.
    CharacterController* Character(const std::string& name, Vector3 position, int layer = 6, bool sensor = true) {
        GameObject* o = world->CreateGameObject(name);
        o->SetLayer(layer);
        o->transform.SetPosition(position);
        if (sensor) o->AddComponent<CapsuleCollider>()->SetHitByQueries(false);
        return o->AddComponent<CharacterController>();
    }

    Rigidbody* Body(const std::string& name, Vector3 position, Vector3 size, float mass = 1, bool gravity = true) {
        GameObject* o = Box(name, position, size);
        auto* b = o->AddComponent<Rigidbody>();
        b->SetMass(mass);
        b->SetUseGravity(gravity);
        return b;
    }

    // Declared before world so that it is destroyed after it: the world holds a pointer to it.
    TypeRegistry types;
    std::unique_ptr<World> world;
};

}  // namespace physics_test
