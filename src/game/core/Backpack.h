#pragma once
// What the backpack's buttons ask of the local player's hands. The inventory
// (a world component) implements it; the interface's setter finds it on the
// object tagged "Player" with the usual component search on this type.
#include <string>

namespace game {

class Backpack {
public:
    virtual void ShowItemInfo(std::string itemName) = 0;
    virtual void StartUseItem() = 0;
    virtual void DropItem(int dropAmount, std::string item, bool checkForExistanceInInventory) = 0;

protected:
    ~Backpack() = default;
};

}  // namespace game
