#include "game/world/InventoryUtil.h"

namespace game {

void InventoryUtil::RemoveItem(Items, int) {}
plat::Routine InventoryUtil::SyncInventorySilently() { co_return; }
std::string InventoryUtil::InventoryString(float) const { return {}; }

}  // namespace game
