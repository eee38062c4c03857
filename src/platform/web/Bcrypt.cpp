/*
 * Checks bcrypt salts, hashes phrases with crypt_rn and remembers the results. A cheap shape test
 * comes before the canonical test, which costs a full hash because it runs Bcrypt once. BcryptMemo
 * calls Bcrypt only for a phrase and salt pair it has not stored.
 */
#include "platform/web/Bcrypt.h"

#include <crypt.h>
#include <string.h>

#include <cstring>

#include <memory>

namespace plat::web {

namespace {
bool IsBcryptChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
}
}  // namespace

bool IsBcryptSaltShape(std::string_view salt, int cost) {
    if (salt.size() != 29 || !salt.starts_with("$2a$") || salt[6] != '$') return false;
    if (cost < 4 || cost > 31) return false;
    // The digits must spell the expected cost with a leading zero: cost 4 needs "04", cost 10
    // needs "10".
    if (salt[4] != static_cast<char>('0' + cost / 10) || salt[5] != static_cast<char>('0' + cost % 10)) return false;
    for (char c : salt.substr(7))
        if (!IsBcryptChar(c)) return false;
    return true;
}

std::optional<std::string> Bcrypt(std::string_view phrase, std::string_view salt) {
    if (salt.size() != 29 || !salt.starts_with("$2a$")) return std::nullopt;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    std::string phraseText(phrase.substr(0, phrase.find('\0')));
    std::string saltText(salt);
    const char* out = crypt_rn(phraseText.c_str(), saltText.c_str(), data.get(), sizeof *data);
    std::optional<std::string> result;
    if (out) {
        std::string_view hash(out);
        // A hash is the 29-character salt plus 31 more, 60 in all; a failure token such as "*0"
        // fails both tests.
        if (hash.size() == 60 && hash.starts_with(salt)) result.emplace(hash);
    }
    // result already holds its own copy; out points into this work area, so the wipe must come
    // last.
    explicit_bzero(data.get(), sizeof *data);
    explicit_bzero(phraseText.data(), phraseText.size());
    return result;
}

bool IsCanonicalBcryptSalt(std::string_view salt) {
    std::string_view costDigits = salt.size() >= 6 ? salt.substr(4, 2) : std::string_view();
    if (costDigits.size() != 2 || costDigits[0] < '0' || costDigits[0] > '9' || costDigits[1] < '0' ||
        costDigits[1] > '9')
        return false;
    int cost = (costDigits[0] - '0') * 10 + (costDigits[1] - '0');
    if (!IsBcryptSaltShape(salt, cost)) return false;
    return Bcrypt("x", salt).has_value();
}

std::optional<std::string> BcryptMemo::Hash(std::string_view phrase, std::string_view salt) {
    auto key = std::make_pair(std::string(phrase), std::string(salt));
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    auto hash = Bcrypt(phrase, salt);
    // Failures are not stored, so the same pair is tried again on the next call.
    if (hash) memo.emplace(std::move(key), *hash);
    return hash;
}

std::vector<std::string> BcryptMemo::Hashes() const {
    std::vector<std::string> out;
    out.reserve(memo.size());
    for (const auto& [key, hash] : memo) out.push_back(hash);
    return out;
}

}  // namespace plat::web
