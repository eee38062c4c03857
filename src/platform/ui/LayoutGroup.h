#pragma once
// Stacks the active children of its object from the top-left corner, along
// x (horizontal) or y (vertical), with padding and spacing. When it controls
// a child's size on an axis the child gets its preferred size (text, nested
// group, sprite; else its current size), grown to fill the space when
// force-expand is on; otherwise the child keeps its size and only moves.
#include "platform/core/Component.h"

namespace plat::ui {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;

    static void Describe(auto& s) {
        s.Field("left", &RectOffset::left);
        s.Field("right", &RectOffset::right);
        s.Field("top", &RectOffset::top);
        s.Field("bottom", &RectOffset::bottom);
    }
};

class RectTransform;

class LayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    virtual int MainAxis() const = 0;  // 0 horizontal, 1 vertical

    // Used by the layout pass.
    float PreferredSize(const RectTransform& self, int axis) const;
    void Arrange(RectTransform& self, int axis) const;

protected:
    template <class T>
    static void DescribeGroup(auto& t) {
        t.Field("padding", &T::padding);
        t.Field("spacing", &T::spacing);
        t.Field("childControlWidth", &T::childControlWidth);
        t.Field("childControlHeight", &T::childControlHeight);
        t.Field("childForceExpandWidth", &T::childForceExpandWidth);
        t.Field("childForceExpandHeight", &T::childForceExpandHeight);
    }

private:
    bool Controls(int axis) const { return axis == 0 ? childControlWidth : childControlHeight; }
    bool Expands(int axis) const { return axis == 0 ? childForceExpandWidth : childForceExpandHeight; }
    float ChildSize(const RectTransform& child, int axis) const;
};

}  // namespace plat::ui
