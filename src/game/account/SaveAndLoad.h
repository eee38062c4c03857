#pragma once
// The saved login file: whether this installation logs in automatically,
// and for which hashed device. One line: a 7-letter prefix picked at random
// on each write, then the Base64 of "marker|True or False|device id".
//
// The file is "config.tolvane" inside the persistent data folder, joined
// with the system's path separator. Writes replace it whole through a
// temporary file and a rename, owner-only, so a crash never leaves it
// half-written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace game {

class SaveAndLoad : public plat::Component {
public:
    std::string savePath;

    static constexpr const char* kFileName = "config.tolvane";
    static constexpr const char* kUnknownError = "Unknown error!";

    // The file's path for a persistent data path.
    static std::string PathFor(std::string_view persistentDataPath);

    void OnEnable() override;

    // Writes the whole file anew; shows the file-operation panel and returns
    // false when the file system refuses.
    bool SaveAutoLoginInfo(bool autoLogin, std::string_view device_id);
    // The record's fields, normally three. A missing file is first written
    // with "False" and no device; a file that cannot be read gives one field
    // after its panel: "Unknown error!" for an empty file, else the failure's
    // description (a file that cannot be opened or does not decode).
    std::vector<std::string> LoadLoginInfo();

    // UTF-8 text to standard Base64 with "=" padding, and back. Decoding
    // gives nothing for text that is not exactly that.
    static std::string Base64Encode(std::string_view plainText);
    static std::optional<std::string> Base64Decode(std::string_view base64EncodedData);

private:
    std::vector<std::string> ReadFailed(const std::string& description);
};

}  // namespace game
