/*
 * Draws three ImGui windows: frame statistics, the scene tree with an inspector, and the log. A
 * log sink fills a bounded list from construction on, so lines logged while the overlay is hidden
 * are there when it opens. Draw runs between ImGui's NewFrame and Render; the tree sets the
 * selection that the inspector reads right after it in the same frame.
 */
#include "platform/desktop/DevOverlay.h"

#include <imgui.h>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/desktop/GlRenderer.h"

namespace plat::desktop {

DevOverlay::DevOverlay(World& w, const GlRenderer& r) : world(w), renderer(r) {
    // The sink captures this, so the destructor must remove it before the list goes away.
    sink = world.GetLog().AddSink([this](const LogLine& line) {
        lines.push_back(line);
        // Keeps the newest 500 lines.
        if (lines.size() > 500) lines.pop_front();
    });
}

DevOverlay::~DevOverlay() { world.GetLog().RemoveSink(sink); }

// Draws one node and recurses into its children while it is open. The object's address serves as
// the ImGui id, so objects with equal names keep separate open states.
void DevOverlay::DrawObject(GameObject& obj) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (obj.transform.ChildCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected.Get() == &obj) flags |= ImGuiTreeNodeFlags_Selected;
    if (!obj.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    bool open = ImGui::TreeNodeEx(static_cast<void*>(&obj), flags, "%s", obj.Name().c_str());
    if (!obj.ActiveInHierarchy()) ImGui::PopStyleColor();
    if (ImGui::IsItemClicked()) selected = &obj;
    if (open) {
        for (Transform* child : obj.transform.Children()) DrawObject(*child->gameObject);
        // ImGui requires a pop just for nodes that reported open.
        ImGui::TreePop();
    }
}

void DevOverlay::DrawInspector() {
    GameObject* obj = selected.Get();
    if (!obj) {
        ImGui::TextDisabled("Select an object");
        return;
    }
    Vector3 p = obj->transform.Position(), e = obj->transform.EulerAngles();
    ImGui::Text("%s  tag %s  layer %d", obj->Name().c_str(), obj->Tag().c_str(), obj->Layer());
    ImGui::Text("position %.2f %.2f %.2f  rotation %.1f %.1f %.1f", p.x, p.y, p.z, e.x, e.y, e.z);
    SaveContext save;
    for (auto& c : obj->Components()) {
        if (c->IsDead()) continue;
        const ComponentType* type = c->Type();
        std::string title = type ? type->name : std::string("(code component)");
        if (!c->Enabled()) title += " (disabled)";
        // ImGui hides the text after ## but uses it in the id, so two components of one type fold
        // independently.
        if (!ImGui::CollapsingHeader((title + "##" + std::to_string(reinterpret_cast<uintptr_t>(c.get()))).c_str()))
            continue;
        if (!type) continue;
        for (auto& field : type->fields) {
            std::string value = field.write(c.get(), save).dump();
            // 117 characters plus the dots make 120 again.
            if (value.size() > 120) value = value.substr(0, 117) + "...";
            ImGui::TextWrapped("%s: %s", field.name.c_str(), value.c_str());
        }
    }
}

void DevOverlay::Draw(double frameSeconds) {
    // Running average with 5 % weight on the new frame, seeded by the first one: 16 ms followed by
    // a 36 ms frame gives 17 ms. It runs before the visibility check so the figure is current when
    // the overlay opens.
    smoothedFrame = smoothedFrame == 0 ? frameSeconds : smoothedFrame * 0.95 + frameSeconds * 0.05;
    if (!visible) return;
    const auto& stats = renderer.LastFrameStats();
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("%.1f fps  %.2f ms", smoothedFrame > 0 ? 1.0 / smoothedFrame : 0.0, smoothedFrame * 1000);
    ImGui::Text("cameras %d  draws %d  triangles %d", stats.cameras, stats.drawCalls, stats.triangles);
    ImGui::Text("scene %s  frame %llu", world.ActiveScene().name.c_str(),
                static_cast<unsigned long long>(world.GetTime().FrameCount()));
    ImGui::End();

    ImGui::SetNextWindowPos({10, 110}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({360, 420}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Scene");
    world.ForEachObject(
        [&](GameObject& o) {
            // Just the roots start here; DrawObject reaches their descendants.
            if (!o.transform.Parent()) DrawObject(o);
            return true;
        },
        true);
    ImGui::Separator();
    DrawInspector();
    ImGui::End();

    ImGui::SetNextWindowPos({380, 110}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({620, 260}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Log");
    for (auto& line : lines) {
        ImU32 color = line.level == LogLevel::Error     ? IM_COL32(255, 110, 100, 255)
                      : line.level == LogLevel::Warning ? IM_COL32(255, 210, 110, 255)
                                                        : IM_COL32(220, 220, 220, 255);
        ImGui::PushStyleColor(ImGuiCol_Text, color);
        ImGui::TextUnformatted(line.text.c_str());
        ImGui::PopStyleColor();
    }
    // Follows new lines only if the view was already at the bottom, so scrolling up to read is not
    // disturbed.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::End();
}

}  // namespace plat::desktop
