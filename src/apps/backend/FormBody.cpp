/*
 * Splits a form-encoded body into fields in their order of arrival, and finds a field by name. One
 * malformed escape in a name or value rejects the whole body, while an empty body is a valid empty
 * list.
 */
#include "apps/backend/FormBody.h"

namespace backend {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both hex digits must be present: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65,
            // the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<std::vector<FormField>> ParseFormBody(std::string_view body) {
    std::vector<FormField> fields;
    if (body.empty()) return fields;
    size_t start = 0;
    // The <= lets a trailing "&" yield one last field with an empty name.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        FormField field;
        size_t eq = pair.find('=');
        // Decoding comes after the splitting, so an escaped "&" or "=" stays part of the text.
        auto name = Decode(pair.substr(0, eq));
        if (!name) return std::nullopt;
        field.name = std::move(*name);
        if (eq == std::string_view::npos) {
            field.hasValue = false;
        } else {
            auto value = Decode(pair.substr(eq + 1));
            if (!value) return std::nullopt;
            field.value = std::move(*value);
        }
        fields.push_back(std::move(field));
        start = end + 1;
    }
    return fields;
}

std::optional<std::string> FieldValue(const std::vector<FormField>& fields, std::string_view name) {
    // Searching from the back makes the last of several fields with one name win.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (it->name == name) return it->value;
    return std::nullopt;
}

}  // namespace backend
