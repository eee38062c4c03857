#pragma once
// Reads an application/x-www-form-urlencoded body in the order it was sent,
// keeping repeats and telling "name=" (present, empty) from "name".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

struct FormField {
    std::string name;
    std::string value;
    bool hasValue = true;  // false for a pair written without "="
};

// Nothing when a "%" is not followed by two hex digits.
std::optional<std::vector<FormField>> ParseFormBody(std::string_view body);
// The last value of `name`, or nothing when the field is absent.
std::optional<std::string> FieldValue(const std::vector<FormField>& fields, std::string_view name);

}  // namespace backend
