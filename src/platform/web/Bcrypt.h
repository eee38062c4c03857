#pragma once
// bcrypt in the "$2a$" form, on the system's libxcrypt.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::web {

// "$2a$" + two cost digits + "$" + 22 characters of ./A-Za-z0-9.
bool IsBcryptSaltShape(std::string_view salt, int cost);
// The 60-character hash, or nothing when the library refuses (a NULL or a
// "*0"-style failure token, or an output that does not start with the salt).
// Only the first 72 bytes of the phrase count, and it ends at a NUL byte.
std::optional<std::string> Bcrypt(std::string_view phrase, std::string_view salt);
// A salt whose last character carries no unused bits: hashing with it gives
// an output that starts with the salt itself.
bool IsCanonicalBcryptSalt(std::string_view salt);

// Hashes remembered for the run, since a retry rebuilds its form and a cost-10
// hash takes tens of milliseconds. Kept in memory only.
class BcryptMemo {
public:
    std::optional<std::string> Hash(std::string_view phrase, std::string_view salt);
    void Clear() { memo.clear(); }
    // Every hash made so far, for log redaction.
    std::vector<std::string> Hashes() const;

private:
    std::map<std::pair<std::string, std::string>, std::string> memo;
};

}  // namespace plat::web
