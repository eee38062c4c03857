#include "platform/ui/Layout.h"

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

template <class T>
T* ActiveComponent(const GameObject& o) {
    for (auto* c : o.GetComponents<T>())
        if (c->IsActiveAndEnabled()) return c;
    return nullptr;
}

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
        if (rt.placed && (lp.x != rt.writtenLocalPosition.x || lp.y != rt.writtenLocalPosition.y))
            rt.anchoredPosition += Vector2{lp.x - rt.writtenLocalPosition.x, lp.y - rt.writtenLocalPosition.y};
        Vector2 parentSize = parentRect.Size();
        Vector2 aMin = parentRect.Min() + Scale(rt.anchorMin, parentSize);
        Vector2 aMax = parentRect.Min() + Scale(rt.anchorMax, parentSize);
        Vector2 size = aMax - aMin + rt.sizeDelta;
        Vector2 pivotPos = aMin + Scale(aMax - aMin, rt.pivot) + rt.anchoredPosition;
        rt.parentSize = parentSize;
        rt.rect = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
        Vector3 placed{pivotPos.x, pivotPos.y, lp.z};
        if (placed != lp) t.SetLocalPosition(placed);
        rt.writtenLocalPosition = placed;
        rt.placed = true;
    }

    static void PlaceTree(RectTransform& rt) {
        ForEachChildRect(rt, false, [&](RectTransform& c) {
            Place(c, rt.rect);
            PlaceTree(c);
        });
    }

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
                Place(c, rt.rect);
            }
        });
        if (auto* group = ActiveComponent<LayoutGroup>(*rt.gameObject)) {
            group->Arrange(rt, axis);
            ForEachChildRect(rt, false, [&](RectTransform& c) { Place(c, rt.rect); });
        }
        ForEachChildRect(rt, false, [&](RectTransform& c) { Arrange(c, axis); });
    }

    static void ComputeMatrices(RectTransform& rt) {
        ForEachChildRect(rt, false, [&](RectTransform& c) {
            const Transform& t = c.GetTransform();
            c.canvasMatrix = rt.canvasMatrix * Matrix4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
            ComputeMatrices(c);
        });
    }

    static void Solve(Canvas& canvas, float screenWidth, float screenHeight) {
        auto* root = canvas.GetComponent<RectTransform>();
        if (!root) return;
        if (canvas.renderMode == RenderMode::ScreenOverlay) {
            auto* scaler = ActiveComponent<CanvasScaler>(*canvas.gameObject);
            float f = scaler ? scaler->Factor(screenWidth, screenHeight) : 1.0f;
            canvas.scaleFactor = f;
            Vector2 size{screenWidth / f, screenHeight / f};
            root->sizeDelta = size;
            root->rect = {-root->pivot.x * size.x, -root->pivot.y * size.y, size.x, size.y};
            Transform& t = root->GetTransform();
            Vector3 center{screenWidth * root->pivot.x, screenHeight * root->pivot.y, 0};
            if (t.LocalPosition() != center) t.SetLocalPosition(center);
            if (t.LocalScale() != Vector3{f, f, 1}) t.SetLocalScale({f, f, 1});
            if (!(t.LocalRotation() == Quaternion::Identity())) t.SetLocalRotation(Quaternion::Identity());
            root->canvasMatrix = Matrix4::TRS(center, Quaternion::Identity(), {f, f, 1});
        } else {
            canvas.scaleFactor = 1;
            root->rect = {-root->pivot.x * root->sizeDelta.x, -root->pivot.y * root->sizeDelta.y, root->sizeDelta.x,
                          root->sizeDelta.y};
            root->canvasMatrix = Matrix4::Identity();
        }
        PlaceTree(*root);
        for (int axis = 0; axis < 2; ++axis) {
            ComputePreferred(*root, axis);
            Arrange(*root, axis);
        }
        ComputeMatrices(*root);
    }
};

void SolveCanvasLayout(Canvas& rootCanvas, float screenWidth, float screenHeight) {
    LayoutSolver::Solve(rootCanvas, screenWidth, screenHeight);
}

void RebuildLayout(World& world) { world.State<UiSystem>().RebuildLayout(); }

void RebuildLayoutNow(RectTransform& element) {
    auto* canvas = CanvasOf(*element.gameObject);
    if (!canvas) return;
    Application& app = element.GetWorld().App();
    SolveCanvasLayout(*canvas->RootCanvas(), static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight));
}

}  // namespace plat::ui
