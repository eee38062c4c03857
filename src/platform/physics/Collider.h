#pragma once
// Colliders: the shapes the physics world knows. A collider belongs to the
// first rigid body or character controller on its object or its parents;
// without one it is static. Its layer and tag are its object's, read when
// used.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Geometry.h"
#include "platform/math/Quaternion.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace plat {

class PhysicsWorld;
class Rigidbody;
class CharacterController;

// Triangles for mesh colliders, as content:
//   {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]}
// The triangle (v0, v1, v2) faces along (v1 - v0) x (v2 - v0); floors face +y.
struct CollisionMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    // Every index in range and a whole number of triangles.
    bool Valid() const;
    // Geometry from a right-handed file (+y up, +z front, +x left): x is
    // mirrored and two indices of every triangle swapped, so each face keeps
    // pointing the way it did in the file.
    static CollisionMesh FromRightHanded(const std::vector<Vector3>& vertices, const std::vector<int>& triangles);
    static std::shared_ptr<CollisionMesh> LoadAsset(Assets& assets, const std::string& path);
};

// A contact delivered to a body's object (OnCollisionEnter / OnCollisionStay).
struct Collision {
    Ref<Collider> collider;      // the other collider
    Ref<GameObject> gameObject;  // its body's object, or its own object when static
    Ref<Rigidbody> rigidbody;    // the other body, empty when static or a character
    Vector3 point;               // first contact point
    Vector3 normal;              // from the other toward this body
    Vector3 relativeVelocity;    // this body's velocity minus the other's, taken before the step's solver
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool IsTrigger() const { return isTrigger; }
    void SetTrigger(bool on);
    // Offset of the shape in the object's local space.
    Vector3 Center() const { return center; }
    void SetCenter(Vector3 c);
    // Rays and line casts skip colliders that are not hit by queries.
    bool HitByQueries() const { return hitByQueries; }
    void SetHitByQueries(bool on) { hitByQueries = on; }
    // Only colliders that raise triggers make trigger volumes fire.
    bool RaisesTriggers() const { return raisesTriggers; }
    void SetRaisesTriggers(bool on) { raisesTriggers = on; }

    int Layer() const;
    const std::string& Tag() const;
    // What the collider belongs to (a live body or controller on its object
    // or a parent); both null for a static collider.
    Rigidbody* AttachedRigidbody() const;
    CharacterController* AttachedController() const;
    // World axis-aligned bounds of the shape; also for inactive colliders.
    Bounds WorldBounds() const;
    // Present for queries, contacts and triggers: enabled, active, and not
    // on a controller without a shape.
    bool IsPresent() const;
    // Order of registration with the physics world (0 before the first).
    uint64_t PhysicsId() const { return physicsId; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    template <class B>
    static void DescribeCollider(B& t) {
        t.Field("isTrigger", &Collider::isTrigger);
        t.Field("center", &Collider::center);
        t.Field("hitByQueries", &Collider::hitByQueries);
        t.Field("raisesTriggers", &Collider::raisesTriggers);
    }
    // The shape's parameters changed: the physics world rebuilds it.
    void ShapeChanged();
    // Bullet shape for the given world scale. `forBody` asks for a convex
    // shape (triangle meshes cannot move).
    virtual std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, bool forBody) = 0;
    // Bounds in the object's unscaled local space, center included.
    virtual Bounds LocalBounds() const = 0;

    bool isTrigger = false;
    Vector3 center{0, 0, 0};
    bool hitByQueries = true;
    bool raisesTriggers = true;

private:
    friend class PhysicsWorld;
    // State kept by the physics world.
    PhysicsWorld* physics = nullptr;
    uint64_t physicsId = 0;
    std::unique_ptr<btCollisionShape> shape;
    Vector3 shapeScale{1, 1, 1};
    bool shapeForBody = false;
    bool shapeDirty = true;
    std::unique_ptr<btCollisionObject> object;  // own object when not a child of a body's compound
    Rigidbody* placedBody = nullptr;             // compound it is a child of
    CharacterController* placedController = nullptr;
    bool placed = false;
    int childIndex = -1;
    int syncedLayer = -1;
    Vector3 syncedCenterOffset;  // pose relative to the body pivot, for body children
    Quaternion syncedRelRotation;
};

class BoxCollider : public Collider {
public:
    Vector3 Size() const { return size; }
    void SetSize(Vector3 s);
    static void Describe(auto& t) {
        DescribeCollider(t);
        t.Field("size", &BoxCollider::size);
    }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, bool forBody) override;
    Bounds LocalBounds() const override;

private:
    Vector3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    float Radius() const { return radius; }
    void SetRadius(float r);
    static void Describe(auto& t) {
        DescribeCollider(t);
        t.Field("radius", &SphereCollider::radius);
    }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, bool forBody) override;
    Bounds LocalBounds() const override;

private:
    float radius = 0.5f;
};

// Along the local y axis; height is the whole length, caps included.
class CapsuleCollider : public Collider {
public:
    float Radius() const { return radius; }
    float Height() const { return height; }
    void SetRadius(float r);
    void SetHeight(float h);
    void SetSize(float r, float h);
    static void Describe(auto& t) {
        DescribeCollider(t);
        t.Field("radius", &CapsuleCollider::radius);
        t.Field("height", &CapsuleCollider::height);
    }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, bool forBody) override;
    Bounds LocalBounds() const override;

private:
    float radius = 0.5f;
    float height = 2.0f;
};

// A triangle mesh on static colliders; a convex hull of the vertices when
// `convex` is set or when the collider moves with a body.
class MeshCollider : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;
    const CollisionMesh* Mesh() const;
    void SetMesh(std::shared_ptr<const CollisionMesh> m);
    bool Convex() const { return convex; }
    void SetConvex(bool on);
    static void Describe(auto& t) {
        DescribeCollider(t);
        t.Field("mesh", &MeshCollider::mesh);
        t.Field("convex", &MeshCollider::convex);
    }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, bool forBody) override;
    Bounds LocalBounds() const override;

private:
    AssetRef<CollisionMesh> mesh;
    std::shared_ptr<const CollisionMesh> codeMesh;
    bool convex = false;
    // Scaled copies that a triangle-mesh shape points into.
    std::vector<float> scaledVertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> triangleArray;
};

}  // namespace plat
