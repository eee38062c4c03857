#pragma once
// A background that fits its text: the text keeps its own width unless its
// preferred width is wider, and the image is the text's size plus padding.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

class ResizeImageBasedOnText : public plat::Component {
public:
    plat::Ref<plat::ui::Text> textComponent;
    plat::Ref<plat::ui::Image> imageComponent;
    float paddingX = 30;
    float paddingY = 12;

    void UpdateSize();
    void OnStart() override { UpdateSize(); }

    static void Describe(auto& t) {
        t.Field("textComponent", &ResizeImageBasedOnText::textComponent)
            .Field("imageComponent", &ResizeImageBasedOnText::imageComponent)
            .Field("paddingX", &ResizeImageBasedOnText::paddingX)
            .Field("paddingY", &ResizeImageBasedOnText::paddingY);
        t.Method("UpdateSize", &ResizeImageBasedOnText::UpdateSize);
    }
};

}  // namespace game
