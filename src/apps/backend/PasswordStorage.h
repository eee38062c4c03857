#pragma once
// How the backend keeps a password. The client sends a hash made with the
// deployment's salt, the same for every account; the store keeps that text
// hashed again with a salt of its own per account, so a copy of the database
// holds nothing that logs in and equal passwords do not look equal.
#include <optional>
#include <string>
#include <string_view>

namespace backend {

constexpr int kStoredPasswordCost = 10;

// bcrypt of the client's text with a fresh random salt; nothing when the
// system's hashing refuses.
std::optional<std::string> SealPassword(std::string_view sentText);
// Whether the client's text is the one that was sealed.
bool PasswordMatches(std::string_view sentText, std::string_view stored);

}  // namespace backend
