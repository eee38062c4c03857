#pragma once
// One entry of the menu shop, set on the shop's object in the menu scene, and
// the names the shop knows: which equipped slot an entry fills, the emote
// numbers, and the emote list string ("owned,owned&equipped,equipped").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/ui/Sprite.h"

namespace game {

struct Skin {
    std::string name;  // the key the backend stores; the refresh takes it from the button's name
    bool car = false;
    plat::Ref<plat::GameObject> previewCar;
    // The entry's button; its children "Applied", "Lock", "Lock/Price/Price
    // Text", "Lock/Rank/Rank Text", "Lock/Discounted Panel" and "Lock/
    // Discounted Panel/Discount Price Text" show the entry's state.
    plat::Ref<plat::GameObject> rootButtonObject;
    std::shared_ptr<plat::Material> skin;  // put on the preview models
    int32_t price = 0;
    std::string requiredRank;  // a rank level, or the code of one of the maker's games
    int32_t discountedPrice = 0;  // from the discount file; 0: no discount
    int32_t discountedRank = 0;   // from the discount file; 0: the required rank stands
    float speed = 0, acceleration = 0, handling = 0, capacity = 0;
    plat::AssetRef<plat::ui::Sprite> logo;
    std::string carVayle;

    // A car fills slot 3; a name holding "Knife" slot 1, "Flashlight" slot
    // 2, "Squirt Gun" slot 4, "Wall Mask" slot 5.
    bool IsKnife() const { return Has("Knife"); }
    bool IsFlashlight() const { return Has("Flashlight") && !Has("Knife"); }
    bool IsFree() const { return Has("Default"); }
    bool Has(std::string_view part) const { return name.find(part) != std::string::npos; }

    static void Describe(auto& s) {
        s.Field("name", &Skin::name).Field("car", &Skin::car).Field("previewCar", &Skin::previewCar);
        s.Field("rootButtonObject", &Skin::rootButtonObject).Field("skin", &Skin::skin);
        s.Field("price", &Skin::price).Field("requiredRank", &Skin::requiredRank);
        s.Field("speed", &Skin::speed).Field("acceleration", &Skin::acceleration);
        s.Field("handling", &Skin::handling).Field("capacity", &Skin::capacity);
        s.Field("logo", &Skin::logo).Field("carVayle", &Skin::carVayle);
    }
};

// The entry that stands for having no car, and the one that opens its own panel.
inline constexpr std::string_view kNoCarEntry = "No Car Default";
inline constexpr std::string_view kStellarEntry = "Vusk Stellar";

// Emote numbers 1 to 14 ("Wave" ... "Kiss"); any other number has the empty name.
std::string_view EmoteName(int32_t number);

// The emote list string: owned names before the first "&", equipped names
// after it (up to a second "&"), both ","-separated. A string without "&"
// has no equipped emotes; empty names are no emotes.
struct EmoteList {
    std::vector<std::string> owned, equipped;
    static EmoteList Parse(std::string_view text);
    bool Owns(std::string_view name) const;
    bool Equips(std::string_view name) const;
};

}  // namespace game
