#pragma once
// Small file helpers. Each returns an error text (empty on success) so the
// game can show or log what the operating system said.
#include <optional>
#include <string>
#include <string_view>

namespace plat::files {

bool Exists(const std::string& path);
std::string Delete(const std::string& path);
std::string RemoveRecursive(const std::string& path);
std::string CreateDirectories(const std::string& path);
// Writes through a temporary file and a rename, so a crash never leaves a
// half-written file; new files get owner-only permissions.
std::string WriteAllAtomic(const std::string& path, std::string_view bytes);
std::optional<std::string> ReadAll(const std::string& path, std::string* error = nullptr);
std::optional<std::string> ReadFirstLine(const std::string& path, std::string* error = nullptr);

}  // namespace plat::files
