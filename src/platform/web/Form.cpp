/*
 * Turns form fields into a urlencoded body: Encode escapes each name and value with
 * FormEncodeComponent, then adds the separators itself.
 */
#include "platform/web/Form.h"

namespace plat::web {

std::string FormEncodeComponent(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Unsigned, so that byte 0xC3 indexes kHex with 12 and 3 and gives "%C3".
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                    c == '-' || c == '.' || c == '_';
        if (keep) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Form::Encode() const {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        // Escaping turns "&" inside a name or value into "%26", so it cannot split a pair.
        out += FormEncodeComponent(fields[i].first);
        out += '=';
        out += FormEncodeComponent(fields[i].second);
    }
    return out;
}

}  // namespace plat::web
