#pragma once
// Building objects from scene and template data, and writing live objects
// back to the same form (for copies).
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace plat {

class World;
class GameObject;
class Transform;
class Log;
struct Vector3;
struct Quaternion;

// Builds a list of object entries below parent (a root of the active scene
// when null). A copy's root gets "(Clone)" and the given pose. On any error
// nothing of the list stays and the result is null; else every object exists
// before the first hook runs.
GameObject* BuildObjects(World& world, const nlohmann::json& objects, const std::string& file, Transform* parent,
                         const Vector3* position, const Quaternion* rotation, bool clone);

// The entry of a live object and its subtree; references inside it point
// within the copy, those outside by handle.
nlohmann::json WriteObject(const GameObject& root, Log& log);

}  // namespace plat
