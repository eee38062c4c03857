#include "game/account/AddGemsAndRank.h"

namespace game {

void AddGemsAndRank::UploadProgress(bool) {}

}  // namespace game
