#pragma once
// The player-preferences store: int, float and string values by key, kept in
// a JSON file in the data folder (or only in memory for tests). Changes are
// written at the end of the frame in which they happened, atomically.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace plat {

class Log;

class Prefs {
public:
    Prefs(std::string filePath, Log& log);  // empty path: memory only

    bool HasKey(std::string_view key) const;
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    void SetInt(std::string_view key, int32_t v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, std::string_view v);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file when something changed since the last flush.
    void Flush();
    bool Dirty() const { return dirty; }

private:
    using Value = std::variant<int32_t, float, std::string>;
    void Load();
    std::string path;
    Log& log;
    std::map<std::string, Value, std::less<>> values;
    bool dirty = false;
};

}  // namespace plat
