/*
 * Computes rects and canvas matrices for the elements below a root canvas. Solve sizes the root,
 * places the tree from its anchors, then for x and afterwards for y gathers preferred sizes upward
 * and arranges downward, and multiplies the matrices last. Update wraps this in a record of what
 * the layout reads and skips the solve when the record repeats, the elements were last laid out by
 * this canvas and the last solve had settled. SolveNow solves without that check. Place is the
 * shared step that turns anchors into a rect and a local position.
 */
#include "platform/ui/Layout.h"

#include <atomic>
#include <bit>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

namespace {

// The first active and enabled component of T. The pass asks this of every
// element several times a frame, so it starts from the object's cached
// lookup and only scans when that first one is disabled.
template <class T>
T* ActiveComponent(const GameObject& o) {
    T* first = o.GetComponent<T>();
    if (!first || first->IsActiveAndEnabled()) return first;
    for (auto& c : o.Components())
        if (c->IsActiveAndEnabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

// A child without a RectTransform is passed over together with everything beneath it, because the
// recursions go through rects only.
template <class F>
void ForEachChildRect(RectTransform& rt, bool activeOnly, F&& f) {
    for (Transform* c : rt.GetTransform().Children()) {
        if (activeOnly && !c->gameObject->ActiveInHierarchy()) continue;
        if (auto* child = c->gameObject->GetComponent<RectTransform>()) f(*child);
    }
}

}  // namespace

struct LayoutSolver {
    // Rect from the anchors inside the parent's rect. A move made through
    // the transform since the last pass is taken into anchoredPosition.
    static void Place(RectTransform& rt, const Rect& parentRect) {
        Transform& t = rt.GetTransform();
        Vector3 lp = t.LocalPosition();
        // Only meaningful once a position has been written here, hence `placed`. If (10, 20) was
        // written and the transform now stands at (15, 20), anchoredPosition gains (5, 0).
        if (rt.placed && (lp.x != rt.writtenLocalPosition.x || lp.y != rt.writtenLocalPosition.y))
            rt.anchoredPosition += Vector2{lp.x - rt.writtenLocalPosition.x, lp.y - rt.writtenLocalPosition.y};
        Vector2 parentSize = parentRect.Size();
        // Anchors are fractions of the parent's rect. For a parent 200 wide starting at -100,
        // anchors 0.25 and 0.75 give -50 and 50; a sizeDelta of 20 makes the width 120, and with
        // pivot 0.5 and no offset the pivot stands at 0.
        Vector2 aMin = parentRect.Min() + Scale(rt.anchorMin, parentSize);
        Vector2 aMax = parentRect.Min() + Scale(rt.anchorMax, parentSize);
        Vector2 size = aMax - aMin + rt.sizeDelta;
        Vector2 pivotPos = aMin + Scale(aMax - aMin, rt.pivot) + rt.anchoredPosition;
        rt.parentSize = parentSize;
        // The rect is relative to the element's own pivot: width 120 and pivot 0.5 give x = -60.
        rt.rect = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
        Vector3 placed{pivotPos.x, pivotPos.y, lp.z};
        if (placed != lp) t.SetLocalPosition(placed);
        // Must be stored on every placement, since the next one measures outside moves from it.
        rt.writtenLocalPosition = placed;
        rt.placed = true;
    }

    // Parents come before children, because Place needs the parent's finished rect. Inactive
    // children are placed too, and each element is stamped with the pass number that RecordElement
    // compares later.
    static void PlaceTree(RectTransform& rt) {
        ForEachChildRect(rt, false, [&](RectTransform& c) {
            c.solvedBy = rt.solvedBy;
            Place(c, rt.rect);
            PlaceTree(c);
        });
    }

    // Children go first, so their values for this axis are ready when a group is asked for its
    // own. A group wins over a text and a text over an image; without any of them the current rect
    // size counts. Inactive children are left out and keep their earlier value.
    static void ComputePreferred(RectTransform& rt, int axis) {
        ForEachChildRect(rt, true, [&](RectTransform& c) { ComputePreferred(c, axis); });
        const GameObject& o = *rt.gameObject;
        float pref = rt.rect.Size()[axis];
        if (auto* group = ActiveComponent<LayoutGroup>(o)) {
            pref = group->PreferredSize(rt, axis);
        } else if (auto* text = ActiveComponent<Text>(o)) {
            pref = axis == 0 ? text->PreferredWidth() : text->PreferredHeight();
        } else if (auto* image = ActiveComponent<Image>(o);
                   image && image->sprite && image->type != ImageType::Sliced) {
            pref = static_cast<float>(axis == 0 ? image->sprite->width : image->sprite->height);
        }
        rt.preferred[axis] = pref;
    }

    static void Arrange(RectTransform& rt, int axis) {
        ForEachChildRect(rt, false, [&](RectTransform& c) {
            Place(c, rt.rect);
            if (auto* fitter = ActiveComponent<ContentSizeFitter>(*c.gameObject); fitter && fitter->Fits(axis)) {
                c.SetSizeWithCurrentAnchors(axis, c.preferred[axis]);
                // Placed again so that the rect and position match the size just set.
                Place(c, rt.rect);
            }
        });
        // The group runs after the fitters, so it starts from fitted sizes. Its changes reach the
        // children's rects only through the second round of Place.
        if (auto* group = ActiveComponent<LayoutGroup>(*rt.gameObject)) {
            group->Arrange(rt, axis);
            ForEachChildRect(rt, false, [&](RectTransform& c) { Place(c, rt.rect); });
        }
        // Descends only when the rects of this level are done for the axis, as they are the parent
        // rects of the next.
        ForEachChildRect(rt, false, [&](RectTransform& c) { Arrange(c, axis); });
    }

    // Needs the final local positions, so it runs after both axes. A parent's matrix must be set
    // before its children multiply onto it.
    static void ComputeMatrices(RectTransform& rt) {
        ForEachChildRect(rt, false, [&](RectTransform& c) {
            const Transform& t = c.GetTransform();
            c.canvasMatrix = rt.canvasMatrix * Matrix4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
            ComputeMatrices(c);
        });
    }

    // ---- the record of what a canvas's layout reads ----
    // One element's words, gathered so the record compares them at once.
    struct Block {
        // Word relies on the caller to stay within these slots. RecordElement fills about 60 with
        // every optional component present, so count again when adding fields.
        uint32_t w[96];
        size_t n = 0;
        void Word(uint32_t v) { w[n++] = v; }
        // Stored as bits: a NaN can match itself from one record to the next, while 0 and -0 count
        // as different.
        void Float(float f) { Word(std::bit_cast<uint32_t>(f)); }
        void Pointer(const void* p) {
            auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
            Word(static_cast<uint32_t>(v));
            Word(static_cast<uint32_t>(v >> 32));
        }
        void Put(Vector2 v) {
            Float(v.x);
            Float(v.y);
        }
        void Put(Vector3 v) {
            Float(v.x);
            Float(v.y);
            Float(v.z);
        }
        void Put(Quaternion q) {
            Float(q.x);
            Float(q.y);
            Float(q.z);
            Float(q.w);
        }
        void Put(const Rect& rc) {
            Float(rc.x);
            Float(rc.y);
            Float(rc.width);
            Float(rc.height);
        }
    };

    static void RecordElement(LayoutRecord& r, RectTransform& rt, uint64_t pass, bool& ownsAll) {
        const GameObject& o = *rt.gameObject;
        const Transform& t = rt.GetTransform();
        if (rt.solvedBy != pass) ownsAll = false;
        Block b;
        b.Pointer(&rt);
        b.Word(o.ActiveInHierarchy() ? 1 : 0);
        b.Put(rt.anchorMin);
        b.Put(rt.anchorMax);
        b.Put(rt.pivot);
        b.Put(rt.anchoredPosition);
        b.Put(rt.sizeDelta);
        b.Put(t.LocalPosition());
        b.Put(t.LocalRotation());
        b.Put(t.LocalScale());
        // Results are recorded along with the inputs. A result altered elsewhere then counts as a
        // change, and a comparison after a solve shows whether the solve moved anything.
        b.Put(rt.rect);
        b.Put(rt.parentSize);
        b.Put(rt.preferred);
        b.Put(rt.writtenLocalPosition);
        b.Word(rt.placed ? 1 : 0);
        auto* group = ActiveComponent<LayoutGroup>(o);
        // Written even when null, so adding, removing or disabling the component changes the
        // record.
        b.Pointer(group);
        if (group) {
            b.Word(static_cast<uint32_t>(group->MainAxis()));
            b.Float(group->padding.left);
            b.Float(group->padding.right);
            b.Float(group->padding.top);
            b.Float(group->padding.bottom);
            b.Float(group->spacing);
            b.Word((group->childControlWidth ? 1u : 0u) | (group->childControlHeight ? 2u : 0u) |
                   (group->childForceExpandWidth ? 4u : 0u) | (group->childForceExpandHeight ? 8u : 0u));
        }
        // Colour and vertical overflow do not change a text's size.
        auto* text = ActiveComponent<Text>(o);
        b.Pointer(text);
        if (text) {
            b.Pointer(text->font.Get());
            b.Float(text->fontSize);
            // Three values share one word: richText takes bit 0, rtl starts at bit 1 and the
            // overflow at bit 4, so rtl must stay below 8. Values of 1 for all three give 1 + 2 +
            // 16 = 19.
            b.Word((text->richText ? 1u : 0u) | static_cast<uint32_t>(text->rtl) << 1 |
                   static_cast<uint32_t>(text->horizontalOverflow) << 4);
        }
        auto* image = ActiveComponent<Image>(o);
        b.Pointer(image);
        if (image) {
            const Sprite* sprite = image->sprite.Get();
            b.Pointer(sprite);
            b.Word(static_cast<uint32_t>(image->type));
            // The size is kept beside the pointer, so a change to the same sprite object is
            // noticed.
            b.Word(sprite ? static_cast<uint32_t>(sprite->width) : 0);
            b.Word(sprite ? static_cast<uint32_t>(sprite->height) : 0);
        }
        auto* fitter = ActiveComponent<ContentSizeFitter>(o);
        b.Pointer(fitter);
        if (fitter) b.Word((fitter->Fits(0) ? 1u : 0u) | (fitter->Fits(1) ? 2u : 0u));
        b.Word(static_cast<uint32_t>(t.Children().size()));
        r.Words(b.w, b.n);
        if (text) r.String(text->text);
        // The children in order, each marked, so the shape of the tree counts.
        for (Transform* c : t.Children()) {
            auto* child = c->gameObject->GetComponent<RectTransform>();
            r.Word(child ? 1 : 0);
            if (child) RecordElement(r, *child, pass, ownsAll);
        }
    }

    // Records what the canvas's layout reads into its record; returns
    // whether it matched the previous record. `ownsAll` turns false when an
    // element was last laid out by another pass than the canvas's own.
    static bool Record(Canvas& canvas, float screenWidth, float screenHeight, bool& ownsAll) {
        LayoutRecord& r = canvas.layoutRecord;
        r.Begin();
        ownsAll = true;
        Block b;
        b.Float(screenWidth);
        b.Float(screenHeight);
        b.Word(static_cast<uint32_t>(canvas.renderMode));
        b.Float(canvas.scaleFactor);
        if (auto* scaler = ActiveComponent<CanvasScaler>(*canvas.gameObject)) {
            b.Pointer(scaler);
            b.Word(static_cast<uint32_t>(scaler->uiScaleMode));
            b.Float(scaler->scaleFactor);
            b.Float(scaler->referenceResolution.x);
            b.Float(scaler->referenceResolution.y);
            b.Float(scaler->match);
        } else {
            b.Pointer(nullptr);
        }
        auto* root = canvas.GetComponent<RectTransform>();
        b.Pointer(root);
        r.Words(b.w, b.n);
        // layoutPass still holds the number of this canvas's last solve, which its elements should
        // carry.
        if (root) RecordElement(r, *root, canvas.layoutPass, ownsAll);
        return r.End();
    }

    static void SolveNow(Canvas& canvas, float screenWidth, float screenHeight) {
        // Solved from a state no record saw: the next UI pass lays it out again.
        canvas.layoutRecord.settled = false;
        Solve(canvas, screenWidth, screenHeight);
    }

    static bool Update(Canvas& canvas, float screenWidth, float screenHeight) {
        LayoutRecord& record = canvas.layoutRecord;
        bool ownsAll = true;
        bool unchanged = Record(canvas, screenWidth, screenHeight, ownsAll);
        if (unchanged && ownsAll && record.settled) return false;
        Solve(canvas, screenWidth, screenHeight);
        // Settled when the pass changed nothing it reads: laying the same
        // state out again gives the same rects.
        record.settled = Record(canvas, screenWidth, screenHeight, ownsAll);
        return true;
    }

    static void Solve(Canvas& canvas, float screenWidth, float screenHeight) {
        auto* root = canvas.GetComponent<RectTransform>();
        if (!root) return;
        // One counter serves all canvases, so a number identifies a single pass of a single
        // canvas.
        static std::atomic<uint64_t> passes{0};
        canvas.layoutPass = ++passes;
        root->solvedBy = canvas.layoutPass;
        if (canvas.renderMode == RenderMode::ScreenOverlay) {
            auto* scaler = ActiveComponent<CanvasScaler>(*canvas.gameObject);
            float f = scaler ? scaler->Factor(screenWidth, screenHeight) : 1.0f;
            canvas.scaleFactor = f;
            // A 1920 by 1080 screen with factor 2 is 960 by 540 canvas units; the root's scale of
            // 2 brings it back to pixels.
            Vector2 size{screenWidth / f, screenHeight / f};
            root->sizeDelta = size;
            root->rect = {-root->pivot.x * size.x, -root->pivot.y * size.y, size.x, size.y};
            Transform& t = root->GetTransform();
            // The pivot's place in screen pixels, so the rect covers the screen whatever the
            // pivot. With pivot 0.5 and the numbers above, the left edge is 960 - 480 * 2 = 0.
            Vector3 center{screenWidth * root->pivot.x, screenHeight * root->pivot.y, 0};
            if (t.LocalPosition() != center) t.SetLocalPosition(center);
            if (t.LocalScale() != Vector3{f, f, 1}) t.SetLocalScale({f, f, 1});
            if (!(t.LocalRotation() == Quaternion::Identity())) t.SetLocalRotation(Quaternion::Identity());
            root->canvasMatrix = Matrix4::TRS(center, Quaternion::Identity(), {f, f, 1});
        } else {
            canvas.scaleFactor = 1;
            // In other render modes the root keeps its own sizeDelta, and the identity matrix
            // makes the children's matrices relative to the canvas.
            root->rect = {-root->pivot.x * root->sizeDelta.x, -root->pivot.y * root->sizeDelta.y, root->sizeDelta.x,
                          root->sizeDelta.y};
            root->canvasMatrix = Matrix4::Identity();
        }
        PlaceTree(*root);
        // x is finished before y starts, so a height that depends on the width can use the final
        // width.
        for (int axis = 0; axis < 2; ++axis) {
            ComputePreferred(*root, axis);
            Arrange(*root, axis);
        }
        ComputeMatrices(*root);
    }
};

void SolveCanvasLayout(Canvas& rootCanvas, float screenWidth, float screenHeight) {
    LayoutSolver::SolveNow(rootCanvas, screenWidth, screenHeight);
}

bool UpdateCanvasLayout(Canvas& rootCanvas, float screenWidth, float screenHeight) {
    return LayoutSolver::Update(rootCanvas, screenWidth, screenHeight);
}

void RebuildLayout(World& world) { world.State<UiSystem>().RebuildLayout(); }

// Solves the whole root canvas, not just this element, at the current screen size. An element
// outside any canvas is left alone.
void RebuildLayoutNow(RectTransform& element) {
    auto* canvas = CanvasOf(*element.gameObject);
    if (!canvas) return;
    Application& app = element.App();
    SolveCanvasLayout(*canvas->RootCanvas(), static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight));
}

}  // namespace plat::ui
