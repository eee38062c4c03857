#pragma once
// The layout pass: rects from anchors, preferred sizes bottom-up, content
// size fitters and layout groups, one axis at a time (widths first, so
// wrapped text heights see their final width), then each element's matrix.
// It runs in the UI-event and render phases and whenever asked.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
class World;
}

namespace plat::ui {

class Canvas;
class RectTransform;

// What a canvas tree's layout reads (placement fields, poses, activity, the
// text, group, fitter, image and scaler settings) and what the last pass
// left in each rect, as the last UI pass recorded it. A canvas whose record
// still matches, and whose last pass changed nothing it reads, would come
// out the same, so the UI pass leaves it as it is.
class LayoutRecord {
public:
    void Begin() {
        at = textAt = 0;
        same = true;
    }
    void Word(uint32_t w) { Words(&w, 1); }
    void Words(const uint32_t* w, size_t n) {
        if (same && at + n <= words.size() && std::memcmp(words.data() + at, w, n * sizeof(uint32_t)) == 0) {
            at += n;
            return;
        }
        Diverge();
        words.insert(words.end(), w, w + n);
        at += n;
    }
    void String(const std::string& s) {
        if (same && textAt < texts.size() && texts[textAt] == s) {
            ++textAt;
            return;
        }
        Diverge();
        texts.push_back(s);
        ++textAt;
    }
    // Whether everything recorded since Begin matched the previous record.
    bool End() {
        if (at != words.size() || textAt != texts.size()) Diverge();
        return same;
    }

    bool settled = false;  // the last pass changed nothing it reads

private:
    void Diverge() {
        if (!same) return;
        same = false;
        words.resize(at);
        texts.resize(textAt);
    }
    std::vector<uint32_t> words;
    std::vector<std::string> texts;
    size_t at = 0, textAt = 0;
    bool same = true;
};

// Screen size from the application (1920 x 1080 unless changed).
void RebuildLayout(World& world);
// The canvas tree that holds this element, now.
void RebuildLayoutNow(RectTransform& element);
void SolveCanvasLayout(Canvas& rootCanvas, float screenWidth, float screenHeight);
// The same, unless nothing the layout reads changed since the canvas's last
// pass through here. Returns whether it laid the canvas out.
bool UpdateCanvasLayout(Canvas& rootCanvas, float screenWidth, float screenHeight);

}  // namespace plat::ui
