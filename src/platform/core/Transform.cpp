/*
 * Stores each transform relative to its parent and works out world values on demand by recursing
 * up the parent chain. World setters convert their input to local space and end in the three local
 * setters, which call Touch to mark the subtree as changed. Sibling order lives in the parent's
 * child list, or in the scene's root list for a transform without a parent. The GameObject and
 * Component methods at the end update their own state first and then notify the World.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace plat {

// The cast is unchecked, so the argument must really be a GameObject.
Transform* TransformOfObject(Referenceable* gameObject) { return &static_cast<GameObject*>(gameObject)->transform; }
const Referenceable* ObjectOfTransform(const Transform* t) { return t->gameObject; }

// Descendants are bumped too, because their world pose depends on this transform. The cost of
// every local setter therefore grows with the size of the subtree.
void Transform::Touch() {
    ++version;
    for (Transform* c : children) c->Touch();
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition = p;
    Touch();
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation = q;
    Touch();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale = s;
    Touch();
}

Vector3 Transform::Position() const {
    if (!parent) return localPosition;
    return parent->TransformPoint(localPosition);
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::Rotation() const {
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quaternion q) {
    // World rotation is parent * local, so the local part is the parent's inverse times q, in that
    // order.
    SetLocalRotation(parent ? parent->Rotation().Inverse() * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    // Each call depends only on the parent's pose, so the order doesn't matter; the subtree is
    // touched twice.
    SetPosition(p);
    SetRotation(q);
}

// Multiplies scales per axis and ignores rotation, so it is only approximate below a rotated child
// of a non-uniformly scaled parent.
Vector3 Transform::LossyScale() const {
    if (!parent) return localScale;
    Vector3 ps = parent->LossyScale();
    return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

void Transform::SetForward(Vector3 forward) { SetRotation(Quaternion::LookRotation(forward, Vector3::Up())); }

// Applies scale, then rotation, then translation, and passes the result up. With scale 2, no
// rotation and position (1,0,0), the point (3,0,0) becomes (6,0,0) and then (7,0,0).
Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local{p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
    Vector3 out = localRotation * local + localPosition;
    return parent ? parent->TransformPoint(out) : out;
}

// Undoes TransformPoint in reverse, outermost ancestor first: (7,0,0) from that example becomes
// (6,0,0) and then (3,0,0).
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Vector3 inParent = parent ? parent->InverseTransformPoint(p) : p;
    Vector3 v = localRotation.Inverse() * (inParent - localPosition);
    // An axis scaled to almost zero can't be inverted; it yields 0 instead of an infinity or NaN
    // that would spread into positions.
    auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
    return {div(v.x, localScale.x), div(v.y, localScale.y), div(v.z, localScale.z)};
}

// Like TransformPoint but without the translation, so scale still changes the length.
Vector3 Transform::TransformVector(Vector3 v) const {
    Vector3 scaled{v.x * localScale.x, v.y * localScale.y, v.z * localScale.z};
    Vector3 out = localRotation * scaled;
    return parent ? parent->TransformVector(out) : out;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    Matrix4 local = Matrix4::TRS(localPosition, localRotation, localScale);
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

void Transform::Translate(Vector3 delta, Space space) {
    // A Self delta is turned by the world rotation but not scaled, so a delta of length 1 moves
    // one world unit even under a scaled parent.
    SetPosition(Position() + (space == Space::Self ? Rotation() * delta : delta));
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Multiplying on the right turns about the object's own axes; on the left of the world
    // rotation, about the world axes.
    if (space == Space::Self) SetLocalRotation(localRotation * q);
    else SetRotation(q * Rotation());
}

void Transform::Rotate(Vector3 e, Space space) {
    Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
    if (space == Space::Self) SetLocalRotation(localRotation * q);
    else SetRotation(q * Rotation());
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 dir = target - Position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is kept.
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, up));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    gameObject->GetWorld().Reparent(*gameObject, newParent, keepWorld);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent) t = t->parent;
    return t;
}

size_t Transform::SiblingIndex() const {
    if (!parent) {
        const SceneData* scene = gameObject->Scene();
        if (!scene) return 0;
        // An index at or past the end means the transform is not listed. That case also returns 0,
        // so 0 alone doesn't prove membership.
        size_t index = scene->roots.IndexOf(this);
        return index < scene->roots.size() ? index : 0;
    }
    auto it = std::find(parent->children.begin(), parent->children.end(), this);
    return it == parent->children.end() ? 0 : static_cast<size_t>(it - parent->children.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!parent) {
        SceneData* scene = gameObject->Scene();
        if (!scene || scene->roots.IndexOf(this) >= scene->roots.size()) return;
        scene->roots.Remove(this);
        // The clamp comes after the removal, when the list is one shorter. In A, B, C, moving A to
        // 1 gives B, A, C, and an index of 9 becomes 2, the end.
        scene->roots.Insert(std::min(index, scene->roots.size()), this);
        return;
    }
    std::vector<Transform*>& list = parent->children;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

// The cast gives the largest size_t, which the clamp turns into the last position.
void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<size_t>(-1)); }

// A transform counts as a child of itself, and a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent)
        if (t == other) return true;
    return false;
}

// Descends one level per path part and takes the first living child with that name, without trying
// a later namesake if the rest fails. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->children)
            if (!c->gameObject->IsDead() && c->gameObject->Name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(current);
}

// ---------------------------------------------------------------------------

bool GameObject::SetTag(std::string_view t) {
    if (!GetWorld().Project().HasTag(t)) {
        GetWorld().GetLog().Error("Tag: " + std::string(t) + " is not defined.");
        return false;
    }
    tag = std::string(t);
    return true;
}

void GameObject::SetLayer(int l) {
    // Layers run from 0 to 31; other values are ignored and the old layer stays.
    if (l < 0 || l > 31) return;
    layer = l;
}

void GameObject::SetActive(bool active) {
    if (activeSelf == active) return;
    activeSelf = active;
    // Before the object is built, or once it is dead, only the flag changes and the world isn't
    // told.
    if (built && !dead) GetWorld().OnActiveChanged(*this);
}

SceneData* GameObject::Scene() const {
    // Only the root's scene field is read, so a whole tree belongs to the scene of its root.
    const Transform* t = &transform;
    while (t->Parent()) t = t->Parent();
    return t->gameObject->scene;
}

bool GameObject::Persistent() const {
    SceneData* s = Scene();
    return s && s->persistent;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, bool update, bool lateUpdate,
                                       bool fixedStep, const ComponentType* type) {
    // Taken before the move below empties the unique_ptr. The fields are filled in before the
    // world is notified, so it receives a fully linked component.
    Component* c = component.get();
    c->gameObject = this;
    c->world = world;
    c->handle = world->Handles().Add(c);
    c->type = type;
    c->hasUpdate = update;
    c->hasLateUpdate = lateUpdate;
    c->hasFixedStep = fixedStep;
    components.push_back(std::move(component));
    InvalidateLookups();
    world->OnComponentAttached(*c);
    return c;
}

void GameObject::RemoveComponent(Component* component) { GetWorld().Destroy(component); }

Transform& Component::GetTransform() const { return gameObject->transform; }

void Component::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    // A component that isn't attached yet only records the flag.
    if (gameObject && world) world->OnComponentEnabledChanged(*this, on);
}

// Reads enableCalled rather than the enabled flag, so setting enabled alone doesn't make this
// true.
bool Component::IsActiveAndEnabled() const { return enableCalled && !dead; }

}  // namespace plat
