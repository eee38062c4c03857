// The files the game keeps and reads back: the saved login file, the player
// preferences and the deployment settings. The first byte picks which.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/account/DeploymentSettings.h"
#include "game/account/ReplyText.h"
#include "game/account/SaveAndLoad.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            // The saved login file's line: a seven-character prefix, then Base64.
            std::string_view line = text.substr(0, text.find('\n'));
            if (line.size() >= 7)
                if (auto decoded = game::SaveAndLoad::Base64Decode(line.substr(7)))
                    game::SplitKeepCopy(*decoded, '|');
            (void)game::SaveAndLoad::Base64Encode(text);
            break;
        }
        case 1: {
            static const std::string path = (std::filesystem::temp_directory_path() /
                                             ("vayle-fuzz-prefs-" + std::to_string(::getpid()) + ".json"))
                                                .string();
            plat::files::WriteAllAtomic(path, text);
            plat::Log log;
            plat::Prefs prefs(path, log);
            prefs.GetInt("Language");
            prefs.GetString("Quality");
            break;
        }
        default: game::ParseDeploymentSettings(text, game::SaltCosts{4, 4}); break;
    }
    return 0;
}
