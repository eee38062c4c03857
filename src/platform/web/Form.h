#pragma once
// An HTML form body: name=value pairs in the order they were added, repeats
// and empty values kept, encoded as application/x-www-form-urlencoded.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::web {

class Form {
public:
    void Add(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields; }
    bool Empty() const { return fields.empty(); }
    // "name=value" pairs joined by "&"; an empty value gives "name=".
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> fields;
};

// Keeps A-Z a-z 0-9 * - . _, turns a space into "+" and every other byte
// into an upper-case "%XX".
std::string FormEncodeComponent(std::string_view bytes);

}  // namespace plat::web
