/*
 * Builds a clip from its JSON content: header values, curves with tangents worked out where the
 * file gives none, and events sorted by time. Malformed curves, keys and events are skipped one by
 * one, while content that is missing or no object yields null.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace plat {

std::shared_ptr<AnimationClip> AnimationClip::LoadAsset(Assets& assets, const std::string& path) {
    const Json* j = assets.LoadJson(path);
    if (!j || !j->is_object()) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->name = j->value("name", path);
    clip->length = j->value("length", 0.0f);
    std::string wrap = j->value("wrap", std::string("Once"));
    // An unknown wrap name falls back to Once.
    clip->wrap = wrap == "Loop" ? WrapMode::Loop : wrap == "ClampForever" ? WrapMode::ClampForever : WrapMode::Once;
    if (j->contains("curves") && (*j)["curves"].is_array()) {
        for (auto& c : (*j)["curves"]) {
            if (!c.is_object() || !c.contains("keys") || !c["keys"].is_array()) continue;
            AnimationCurveBinding b;
            b.path = c.value("path", std::string());
            b.component = c.value("component", std::string());
            b.field = c.value("field", std::string());
            // Keys are [time, value] (straight lines between keys) or
            // [time, value, inTangent, outTangent].
            std::vector<Keyframe> keys;
            // Runs parallel to keys, so both must be pushed together; a skipped key enters
            // neither.
            std::vector<bool> explicitTangents;
            for (auto& k : c["keys"]) {
                if (!k.is_array() || k.size() < 2 || !k[0].is_number() || !k[1].is_number()) continue;
                Keyframe key{k[0].get<float>(), k[1].get<float>(), 0, 0};
                // Both tangents must be numbers, otherwise the key counts as having none.
                bool given = k.size() >= 4 && k[2].is_number() && k[3].is_number();
                if (given) {
                    key.inTangent = k[2].get<float>();
                    key.outTangent = k[3].get<float>();
                }
                keys.push_back(key);
                explicitTangents.push_back(given);
            }
            // Needs the finished key list, since a slope looks at both neighbours. Keys [0, 0] and
            // [0.5, 1] give a slope of 2, stored as the first key's out tangent and the second
            // key's in tangent; the outer tangents stay 0.
            for (size_t i = 0; i < keys.size(); ++i) {
                if (explicitTangents[i]) continue;
                auto slope = [&](size_t a, size_t b) {
                    float dt = keys[b].time - keys[a].time;
                    // Keys at the same time, or out of order, get slope 0 instead of a division by
                    // zero or a negative step.
                    return dt > 0 ? (keys[b].value - keys[a].value) / dt : 0.0f;
                };
                if (i > 0) keys[i].inTangent = slope(i - 1, i);
                if (i + 1 < keys.size()) keys[i].outTangent = slope(i, i + 1);
            }
            b.curve = AnimationCurve(std::move(keys));
            clip->curves.push_back(std::move(b));
        }
    }
    for (auto& e : j->value("events", Json::array())) {
        // The null default makes a missing entry fail the type test in the same way as a wrong
        // one.
        if (!e.is_object() || !e.value("time", Json()).is_number() || !e.value("function", Json()).is_string()) continue;
        AnimationEvent ev{e["time"].get<float>(), e["function"].get<std::string>(), std::monostate{}};
        // One argument at most: a string wins over an int, and an int over a float.
        if (e.contains("string") && e["string"].is_string()) ev.argument = e["string"].get<std::string>();
        else if (e.contains("int") && e["int"].is_number_integer()) ev.argument = e["int"].get<int>();
        else if (e.contains("float") && e["float"].is_number()) ev.argument = e["float"].get<float>();
        clip->events.push_back(std::move(ev));
    }
    // Stable, so events at the same time keep their order in the file and fire in it.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
}

}  // namespace plat
