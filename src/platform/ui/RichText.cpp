/*
 * Turns text with bold, colour, size and noparse tags into styled runs. The parser gathers literal
 * text in pending and, at a tag it knows, flushes that text under the current style before
 * changing the stack of open tags. Unknown or malformed tags stay in the text as written.
 * PlainText joins the runs without their styles, and EscapeMarkup wraps text so that parsing
 * returns it unchanged.
 */
#include "platform/ui/RichText.h"

#include <optional>

#include "platform/core/Format.h"

namespace plat::ui {

namespace {

constexpr std::string_view kNoparseEnd = "</noparse>";

enum class TagKind { None, Bold, Color, Size, Noparse };

TagKind KindOf(std::string_view name) {
    if (name == "b") return TagKind::Bold;
    if (name == "color") return TagKind::Color;
    if (name == "size") return TagKind::Size;
    if (name == "noparse") return TagKind::Noparse;
    return TagKind::None;
}

struct OpenTag {
    TagKind kind;
    Color color;
    float size = 0;
};

std::string_view Unquote(std::string_view v) {
    // The length check keeps a lone quote from matching itself as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// An opening tag's meaning, or nothing when it is not one we know.
std::optional<OpenTag> ParseOpening(std::string_view tag) {
    size_t eq = tag.find('=');
    // Without an equals sign eq is npos, and substr then takes the whole tag as the name.
    std::string_view name = tag.substr(0, eq);
    std::optional<std::string_view> value;
    if (eq != std::string_view::npos) value = Unquote(tag.substr(eq + 1));
    switch (KindOf(name)) {
        case TagKind::Bold:
            // Bold must have no value, while colour and size need one that parses; anything else
            // ends as nullopt and stays literal.
            if (!value) return OpenTag{TagKind::Bold, {}, 0};
            break;
        case TagKind::Color:
            if (value)
                if (auto c = Color::FromHtml(*value)) return OpenTag{TagKind::Color, *c, 0};
            break;
        case TagKind::Size:
            if (value)
                if (auto s = ParseFloat(*value); s && *s > 0) return OpenTag{TagKind::Size, {}, *s};
            break;
        default: break;
    }
    return std::nullopt;
}

class Parser {
public:
    explicit Parser(const TextStyle& base) : base(base) {}

    std::vector<StyledRun> Run(std::string_view s) {
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] != '<') {
                pending.push_back(s[i++]);
                continue;
            }
            size_t close = s.find('>', i);
            if (close == std::string_view::npos) {
                pending.append(s.substr(i));
                break;
            }
            std::string_view tag = s.substr(i + 1, close - i - 1);
            if (tag == "noparse") {
                size_t end = s.find(kNoparseEnd, close + 1);
                // An unclosed noparse takes the rest of the input. The style does not change, so
                // no flush is needed.
                pending.append(s.substr(close + 1, end == std::string_view::npos ? end : end - close - 1));
                i = end == std::string_view::npos ? s.size() : end + kNoparseEnd.size();
                continue;
            }
            if (!tag.empty() && tag.front() == '/') {
                TagKind kind = KindOf(tag.substr(1));
                if (kind == TagKind::None) {
                    // Only the bracket is taken as text and scanning resumes right after it, so a
                    // real tag starting before the same closing bracket is still found.
                    pending.push_back(s[i++]);
                    continue;
                }
                // Removes the innermost open tag of this kind even if others were opened after it:
                // closing bold after bold, size leaves size in force. A closing tag with no
                // partner is dropped from the text.
                for (size_t k = stack.size(); k-- > 0;)
                    if (stack[k].kind == kind) {
                        // Must come before the erase, or the gathered text would lose the style it
                        // was written under.
                        Flush();
                        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(k));
                        break;
                    }
                i = close + 1;
                continue;
            }
            if (auto open = ParseOpening(tag)) {
                Flush();
                stack.push_back(*open);
                i = close + 1;
                continue;
            }
            pending.push_back(s[i++]);
        }
        Flush();
        return std::move(runs);
    }

private:
    TextStyle Current() const {
        TextStyle st = base;
        // Goes from outermost to innermost, so a nested size 30 inside size 20 wins, and 20
        // returns once the inner tag closes.
        for (auto& t : stack) {
            if (t.kind == TagKind::Bold) st.bold = true;
            else if (t.kind == TagKind::Color) st.color = t.color;
            else if (t.kind == TagKind::Size) st.size = t.size;
        }
        return st;
    }
    void Flush() {
        if (pending.empty()) return;
        TextStyle st = Current();
        // Joins text across tags that made no difference, such as an empty bold pair, so
        // neighbouring runs always differ in style.
        if (!runs.empty() && runs.back().style == st) runs.back().text += pending;
        else runs.push_back({std::move(pending), st});
        pending.clear();
    }

    TextStyle base;
    std::vector<OpenTag> stack;
    std::vector<StyledRun> runs;
    std::string pending;
};

}  // namespace

std::vector<StyledRun> ParseRichText(std::string_view markup, const TextStyle& base) {
    return Parser(base).Run(markup);
}

std::string PlainText(std::string_view markup) {
    std::string out;
    for (auto& run : ParseRichText(markup, {})) out += run.text;
    return out;
}

std::string EscapeMarkup(std::string_view text) {
    // Inside <noparse> only "</noparse>" is special. Each one becomes a "<"
    // that ends the literal part, then a new literal part with the rest.
    std::string out = "<noparse>";
    size_t start = 0;
    for (size_t at; (at = text.find(kNoparseEnd, start)) != std::string_view::npos; start = at + kNoparseEnd.size()) {
        out.append(text.substr(start, at - start));
        // The first piece ends with the bracket and the next begins with the slash, so neither
        // holds a whole end marker, yet the parser joins them back into one.
        out += "<</noparse><noparse>/noparse>";
    }
    out.append(text.substr(start));
    out += kNoparseEnd;
    return out;
}

}  // namespace plat::ui
