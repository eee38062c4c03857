#pragma once
// Position, rotation and scale of a game object, with its place in the
// hierarchy. Every game object has exactly one, built in.
#include <string_view>
#include <vector>

#include "platform/math/Matrix4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace plat {

class GameObject;

enum class Space { World, Self };

class Transform {
public:
    GameObject* gameObject = nullptr;

    // Local pose.
    Vector3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return localRotation; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalScale() const { return localScale; }
    void SetLocalScale(Vector3 s);
    Vector3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e.x, e.y, e.z)); }

    // World pose.
    Vector3 Position() const;
    void SetPosition(Vector3 p);
    Quaternion Rotation() const;
    void SetRotation(Quaternion q);
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e.x, e.y, e.z)); }
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void SetForward(Vector3 forward);

    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Rotation().Inverse() * d; }
    Vector3 TransformVector(Vector3 v) const;
    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

    void Translate(Vector3 delta, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void Rotate(Vector3 eulers, Space space = Space::Self);
    void LookAt(Vector3 target, Vector3 up = Vector3::Up());

    // Hierarchy. Dead children are never listed.
    Transform* Parent() const { return parent; }
    void SetParent(Transform* newParent, bool keepWorld = true);
    size_t ChildCount() const { return children.size(); }
    Transform* GetChild(size_t i) const { return i < children.size() ? children[i] : nullptr; }
    const std::vector<Transform*>& Children() const { return children; }
    Transform* Root();
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform* other) const;
    // Relative path of child names ("a/b/c"), inactive children included.
    Transform* Find(std::string_view path) const;

    // Called whenever the world pose of this transform or an ancestor changes.
    uint64_t Version() const { return version; }

private:
    friend class World;
    friend struct SceneBuilder;
    friend class GameObject;
    friend class SceneGraph;
    friend class ComponentLifecycle;
    friend class RootList;
    void Touch();

    Vector3 localPosition{0, 0, 0};
    Quaternion localRotation = Quaternion::Identity();
    Vector3 localScale{1, 1, 1};
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    uint64_t version = 0;
    size_t rootSlot = 0;  // where a root stands in its scene's root list
};

}  // namespace plat
