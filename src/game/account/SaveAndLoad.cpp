/*
 * Turns the automatic-login choice and a device id into one encoded line on disk, and that line
 * back into its fields. Saving joins marker, flag and device, encodes them and replaces the file;
 * loading undoes these steps, after writing a default file when none exists. Both work out the
 * path themselves if OnEnable has not run yet. A failed save returns false and a failed load a
 * single field, so callers must test the field count before they index.
 */
#include "game/account/SaveAndLoad.h"

#include <array>
#include <filesystem>

#include "game/account/ReplyText.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Application.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace game {

namespace {

// Never read back: any 7-letter texts serve.
constexpr std::array<const char*, 5> kPrefixes = {"Qemvora", "Tillask", "Brundel", "Ospirex", "Kavethu"};
// Never checked on reading; 21 characters, no "|".
constexpr std::string_view kMarker = "Login memo: keep safe";
static_assert(kMarker.size() == 21);

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value 0 to 63 of one Base64 sign, or -1 for anything else. "=" also gives -1, which is how
// Base64Decode refuses padding in a place where it does not expect it.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The file is replaced by the rename, so the mode of a leftover temporary
// file must not carry over.
std::string MakeOwnerOnly(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Replacing the mode drops whatever group and other rights the file had. The error_code form
    // reports a refusal as text instead of throwing, and SaveAutoLoginInfo shows that text like a
    // failed write.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    return ec ? ec.message() : std::string();
}

}  // namespace

std::string SaveAndLoad::PathFor(std::string_view persistentDataPath) {
    return (std::filesystem::path(persistentDataPath) / kFileName).string();
}

void SaveAndLoad::OnEnable() { savePath = PathFor(App().persistentDataPath); }

bool SaveAndLoad::SaveAutoLoginInfo(bool autoLogin, std::string_view device_id) {
    if (savePath.empty()) savePath = PathFor(App().persistentDataPath);
    const int pick = GetRandom().RangeInt(1, 5);
    // Saving true for device "ab12" gives "Login memo: keep safe|True|ab12", so readers find the
    // flag in field 1 and the device in field 2.
    std::string record(kMarker);
    record += autoLogin ? "|True|" : "|False|";
    record += device_id;
    std::string line = std::string(kPrefixes[static_cast<size_t>(pick - 1)]) + Base64Encode(record);
    std::string error = plat::files::WriteAllAtomic(savePath, line);
    if (error.empty()) error = MakeOwnerOnly(savePath);
    if (!error.empty()) {
        const LangStrings& s = LangStrings::Get();
        UIStuff::ShowError(s.errorFileOperationTitle, s.errorFileOperationText + error);
        return false;
    }
    return true;
}

std::vector<std::string> SaveAndLoad::LoadLoginInfo() {
    if (savePath.empty()) savePath = PathFor(App().persistentDataPath);
    const LangStrings& s = LangStrings::Get();
    if (!plat::files::Exists(savePath)) {
        // Written once; a file that still is not there after a good write
        // is the unknown error rather than another round.
        if (!SaveAutoLoginInfo(false, "") || !plat::files::Exists(savePath)) {
            UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
            return {kUnknownError};
        }
    }
    std::string error;
    auto content = plat::files::ReadAll(savePath, &error);
    if (!content) return ReadFailed(error.empty() ? std::string("The saved login file could not be read.") : error);
    // Only a file with no bytes at all has no first line; an empty first
    // line with more after it is a file that does not decode.
    if (content->empty()) {
        UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
        return {kUnknownError};
    }
    std::string_view line(*content);
    // With no newline find gives npos and the whole text is the line. A carriage return is cut off
    // below, because Base64Decode would refuse it.
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The test keeps substr(7) within the text. A line of exactly 7 characters passes and decodes
    // to an empty text.
    if (line.size() < 7) return ReadFailed("The saved login file is shorter than its prefix.");
    auto decoded = Base64Decode(line.substr(7));
    if (!decoded) return ReadFailed("The saved login file is not valid Base64.");
    return SplitKeepCopy(*decoded, '|');
}

// The description becomes the only field, so a caller that looks for a flag in field 1 finds none
// and treats the login as not remembered.
std::vector<std::string> SaveAndLoad::ReadFailed(const std::string& description) {
    GetLog().Error("Saved login file: " + description);
    const LangStrings& s = LangStrings::Get();
    UIStuff::ShowError(s.errorFileOperationTitle, s.errorFileOperationText + description);
    return {description};
}

std::string SaveAndLoad::Base64Encode(std::string_view plainText) {
    std::string out;
    // Each started group of 3 bytes takes 4 signs: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((plainText.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= plainText.size(); i += 3) {
        // The casts keep bytes from 0x80 up from turning negative and spilling into the other
        // bits. "Man" is 77, 97, 110, which regroup into the 6-bit values 19, 22, 5, 46 and read
        // "TWFu".
        const uint32_t n = (static_cast<uint8_t>(plainText[i]) << 16) | (static_cast<uint8_t>(plainText[i + 1]) << 8) |
                           static_cast<uint8_t>(plainText[i + 2]);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += kBase64Alphabet[n & 63];
    }
    // One byte left over gives two signs and "==", as "M" gives "TQ=="; two bytes give three signs
    // and one "=".
    const size_t rest = plainText.size() - i;
    if (rest > 0) {
        uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(plainText[i])) << 16;
        if (rest == 2) n |= static_cast<uint32_t>(static_cast<uint8_t>(plainText[i + 1])) << 8;
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> SaveAndLoad::Base64Decode(std::string_view data) {
    // Whole groups of four also keep the data[i + k] reads below in range.
    if (data.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(data.size() / 4 * 3);
    for (size_t i = 0; i < data.size(); i += 4) {
        const bool last = i + 4 == data.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = data[i + static_cast<size_t>(k)];
            // Padding may stand only in the third and fourth place of the last group. It counts as
            // zero bits: "TQ==" reads 19, 16, 0, 0, and with padding at 2 only the first byte, 77
            // or "M", is kept.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // "=" only at the very end
            v[k] = Base64Value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                           (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace game
