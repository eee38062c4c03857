/*
 * Plays keyframed clips and writes their values into an object's hierarchy. Play picks a clip and
 * adds the player to a per-world system, which calls Advance in each animation phase; Advance
 * moves the time, applies the wrap mode and samples each curve. ApplyAnimatedValue does the
 * writing, and the animator uses it too: transforms and the active flag are handled directly,
 * other components through their reflected fields.
 */
#include "platform/anim/Animation.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/ComponentList.h"
#include "platform/core/World.h"

namespace plat {

namespace {
// Runs every enabled clip player in the animation phase.
class AnimationSystem : public WorldSystem {
public:
    // Joins the world's systems on construction and leaves them in the destructor, so the world
    // holds no pointer to a dead system.
    explicit AnimationSystem(World& w) : world(w) { world.AddSystem(this); }
    ~AnimationSystem() override { world.RemoveSystem(this); }
    void OnAnimationPhase() override {
        float dt = world.GetTime().DeltaTime();
        players.ForEachActive([dt](Animation& a) { a.Advance(dt); });
    }
    void Add(Animation* a) { players.Add(a); }
    World& world;
    ComponentList<Animation> players;
};
}  // namespace

void Animation::OnEnable() {
    State<AnimationSystem>().Add(this);
    // A player without a default clip stays idle until Play is called with a name.
    if (playAutomatically && clip) Play();
}

// Forgets the clip, so enabling again does not resume it; it starts afresh only through
// playAutomatically or Play.
void Animation::OnDisable() { current = nullptr; }

void Animation::Play() {
    if (!clip) return;
    current = clip.Get();
    time = 0;
    reachedEnd = false;
    State<AnimationSystem>().Add(this);
}

// The default clip wins over the list, and the first match in the list wins over later ones. An
// unknown name leaves the clip that is playing untouched.
bool Animation::Play(std::string_view name) {
    auto pick = [&](const AssetRef<AnimationClip>& c) { return c && c->name == name; };
    const AnimationClip* found = pick(clip) ? clip.Get() : nullptr;
    for (auto& c : clips)
        if (!found && pick(c)) found = c.Get();
    if (!found) {
        GetLog().Warn("The animation state " + std::string(name) + " could not be played");
        return false;
    }
    current = found;
    time = 0;
    reachedEnd = false;
    State<AnimationSystem>().Add(this);
    return true;
}

void Animation::Stop() {
    current = nullptr;
    time = 0;
    reachedEnd = false;
}

void Animation::Advance(float dt) {
    if (!current) return;
    if (reachedEnd) {
        // A Once clip stays "playing" until the frame after its end.
        current = nullptr;
        return;
    }
    time += dt;
    float t = time;
    if (time >= current->length) {
        switch (current->wrap) {
            // A 2 s loop at time 5 samples at 1; the length test keeps fmod from dividing by zero.
            case WrapMode::Loop: t = current->length > 0 ? std::fmod(time, current->length) : 0; break;
            case WrapMode::ClampForever: t = current->length; break;
            case WrapMode::Once:
                // Samples the exact end, so the last pose is written even when the frame
                // overshoots it.
                t = current->length;
                reachedEnd = true;
                break;
        }
    }
    Sample(t);
}

void Animation::Sample(float t) {
    for (auto& b : current->curves) ApplyAnimatedValue(*gameObject, b, b.curve.Evaluate(t));
}

void ApplyAnimatedValue(GameObject& root, const AnimationCurveBinding& b, float value) {
    // An empty path means the root itself; a path that finds nothing is skipped silently.
    Transform* t = b.path.empty() ? &root.transform : root.transform.Find(b.path);
    if (!t) return;
    GameObject& obj = *t->gameObject;
    if (b.component == "GameObject") {
        // Curves are floats, so 0.5 is the threshold between inactive and active.
        if (b.field == "active") obj.SetActive(value >= 0.5f);
        return;
    }
    std::string_view field = b.field;
    int element = -1;
    // Splits "color.a" into field "color" and element 3. A suffix that names no element stays part
    // of the field name.
    if (size_t dot = field.rfind('.'); dot != std::string_view::npos) {
        std::string_view e = field.substr(dot + 1);
        static constexpr std::string_view names[] = {"x", "y", "z", "w"};
        static constexpr std::string_view colour[] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i)
            if (e == names[i] || e == colour[i]) element = i;
        if (element >= 0) field = field.substr(0, dot);
    }
    if (b.component == "Transform") {
        auto set = [&](Vector3 v) {
            // Changes one element of the vector just read and leaves the others; without an
            // element the vector goes back unchanged.
            if (element >= 0 && element < 3) (&v.x)[element] = value;
            return v;
        };
        if (field == "localPosition") t->SetLocalPosition(set(t->LocalPosition()));
        else if (field == "localScale") t->SetLocalScale(set(t->LocalScale()));
        else if (field == "localEulerAngles") t->SetLocalEulerAngles(set(t->LocalEulerAngles()));
        return;
    }
    for (auto& c : obj.Components()) {
        if (c->IsDead() || !c->Type() || c->Type()->name != b.component) continue;
        const FieldInfo* f = c->Type()->FindField(field);
        if (!f) return;
        LoadContext ctx;
        ctx.world = &obj.GetWorld();
        ctx.assets = &obj.GetWorld().GetAssets();
        if (element < 0) {
            f->read(c.get(), Json(value), ctx);
        } else {
            // Fields are read and written whole, so one element is changed by saving the field to
            // JSON, replacing the entry and loading it back.
            SaveContext save;
            Json current = f->write(c.get(), save);
            if (current.is_array() && static_cast<size_t>(element) < current.size()) {
                current[static_cast<size_t>(element)] = value;
                f->read(c.get(), current, ctx);
            }
        }
        // Only the first live component of the type is written.
        return;
    }
}

}  // namespace plat
