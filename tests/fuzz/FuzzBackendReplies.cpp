// What the backend answers, as the client reads it: the account records,
// the rank field and the split that every reply goes through.
#include <cstdint>
#include <string_view>

#include "game/account/AccountRecords.h"
#include "game/account/ReplyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    game::ReadAccountRecord(text, "https://avatars.example/default.glb");
    game::ReadAccountRecord(text, "", true);
    game::ReadUserInfoRecord(text);
    game::ReadShortAccountRecord(text);
    game::ReadRankField(text);
    game::SplitKeep(text, '|');
    game::SplitKeepCopy(text, '&');
    return 0;
}
