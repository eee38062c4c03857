/*
 * Hashes password text with bcrypt through the system's crypt library and checks text against a
 * stored hash. Sealing makes a new salt, while matching reuses the stored string as the setting,
 * since it carries the cost and salt. Both run through one helper that wipes its working memory.
 */
#include "apps/backend/PasswordStorage.h"

#include <crypt.h>
#include <string.h>

#include <cstring>
#include <memory>

namespace backend {

namespace {

std::optional<std::string> Crypt(std::string_view phrase, const char* setting) {
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    // crypt_rn takes a C string, so text after a NUL would not count anyway.
    std::string phraseText(phrase.substr(0, phrase.find('\0')));
    const char* out = crypt_rn(phraseText.c_str(), setting, data.get(), sizeof *data);
    std::optional<std::string> result;
    // A failed call can return a string starting with "*", which must not be stored as a hash.
    if (out && out[0] == '$') result.emplace(out);
    explicit_bzero(data.get(), sizeof *data);
    explicit_bzero(phraseText.data(), phraseText.size());
    return result;
}

}  // namespace

std::optional<std::string> SealPassword(std::string_view sentText) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null entropy source lets the library draw the salt from the system.
    if (!crypt_gensalt_rn("$2b$", kStoredPasswordCost, nullptr, 0, setting, sizeof setting)) return std::nullopt;
    return Crypt(sentText, setting);
}

bool PasswordMatches(std::string_view sentText, std::string_view stored) {
    if (sentText.empty() || !stored.starts_with("$2b$")) return false;
    const std::string setting(stored);
    auto hash = Crypt(sentText, setting.c_str());
    if (!hash || hash->size() != stored.size()) return false;
    unsigned char diff = 0;
    // Collects differences over the whole length, so the time taken does not show where the first
    // one is.
    for (size_t i = 0; i < stored.size(); ++i) diff |= static_cast<unsigned char>((*hash)[i] ^ stored[i]);
    return diff == 0;
}

}  // namespace backend
