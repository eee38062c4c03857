/*
 * Turns a string into positioned lines of styled glyph runs. LayoutText splits the styled text
 * into paragraphs at newlines, and ParagraphLayout handles them one at a time: Analyse finds
 * direction levels, joined letter forms and advances, Wrap cuts the logical text into lines, and
 * Line reorders a line for display and groups it by style. ShapeRuns then lets a font that has a
 * face shape the Arabic-script and Thai pieces. Paragraph data stays in logical order; visual
 * order exists per line, linked back through a map.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>

#include <fribidi.h>

#include "platform/ui/Font.h"
#include "platform/ui/Utf8.h"

namespace plat::ui {

namespace {

bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }
bool IsWide(char32_t cp) { return Font::FallbackAdvanceEm(cp) == 1.0f; }

// Scripts whose letters change shape with their neighbours or carry marks
// placed by the font: Arabic (with Persian) and Thai.
bool NeedsShaping(char32_t cp) {
    return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
           (cp >= 0x0E00 && cp <= 0x0E7F);
}

float AdvanceOf(const Font* font, char32_t cp, const TextStyle& st) {
    return font ? font->Advance(cp, st.size, st.bold) : Font::FallbackAdvance(cp, st.size, st.bold);
}
float LineHeightOf(const Font* font, float size) {
    return font ? font->LineHeight(size) : Font::FallbackLineHeight(size);
}

// One paragraph (no '\n'): logical code points with the index of their style.
struct Paragraph {
    // Both have one entry per code point, so an index into one fits the other.
    std::u32string text;
    std::vector<size_t> styleOf;
};

class ParagraphLayout {
public:
    // Keeps references, so the paragraph, styles and settings must outlive this object.
    ParagraphLayout(const Paragraph& p, const std::vector<TextStyle>& styles, const TextLayoutSettings& s)
        : p(p), styles(styles), settings(s), len(static_cast<FriBidiStrIndex>(p.text.size())) {}

    // Appends the paragraph's lines; returns whether its base direction is RTL.
    bool Run(TextLayout& out) {
        // An empty paragraph still takes a line of the base style's height, so blank lines keep
        // their room. With no letters to judge by, it counts as right-to-left just when that is
        // forced.
        if (len == 0) {
            out.lines.push_back({{}, 0, LineHeightOf(settings.font, settings.style.size)});
            return settings.rtl == RtlMode::Forced;
        }
        Analyse();
        for (auto [start, end] : Wrap()) out.lines.push_back(Line(start, end));
        return FRIBIDI_IS_RTL(baseDir);
    }

private:
    void Analyse() {
        auto n = static_cast<size_t>(len);
        shaped.assign(p.text.begin(), p.text.end());
        types.resize(n);
        brackets.resize(n);
        levels.resize(n);
        fribidi_get_bidi_types(shaped.data(), len, types.data());
        fribidi_get_bracket_types(shaped.data(), len, types.data(), brackets.data());
        // FRIBIDI_PAR_ON lets the text decide; the call below replaces baseDir with the direction
        // it found.
        baseDir = settings.rtl == RtlMode::Off      ? FRIBIDI_PAR_LTR
                  : settings.rtl == RtlMode::Forced ? FRIBIDI_PAR_RTL
                                                    : FRIBIDI_PAR_ON;
        // A result of 0 means failure, and the text is then laid out as plain left-to-right.
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &baseDir, levels.data()) == 0) {
            std::fill(levels.begin(), levels.end(), 0);
            baseDir = FRIBIDI_PAR_LTR;
        }
        // Joining needs the levels and shaping needs the joining result, so the calls keep this
        // order. Shaping swaps letters in place and keeps the length, so shaped[i] still belongs
        // to text[i].
        std::vector<FriBidiArabicProp> joining(n);
        fribidi_get_joining_types(shaped.data(), len, joining.data());
        fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
        fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), len, joining.data(), shaped.data());
        advances.resize(n);
        // Measured after shaping, as a joined form can differ in width from the plain letter.
        for (size_t i = 0; i < n; ++i) advances[i] = AdvanceOf(settings.font, shaped[i], styles[p.styleOf[i]]);
    }

    // Greedy breaking in logical order: after spaces and around wide
    // characters, else before the character that overflows.
    std::vector<std::pair<size_t, size_t>> Wrap() const {
        // With advances of 10 and a wrap width of 30, "ab cd" overflows at 'c' (30 + 10 > 30); the
        // last break is 3, giving the ranges 0 to 3 and 3 to 5.
        std::vector<std::pair<size_t, size_t>> lines;
        const size_t n = p.text.size();
        const float wrap = settings.wrapWidth;
        size_t lineStart = 0;
        size_t lastBreak = 0;
        float width = 0;
        for (size_t i = 0; i < n; ++i) {
            char32_t cp = p.text[i];
            if (IsWide(cp) && i > lineStart) lastBreak = i;
            // i > lineStart leaves at least one character on a line even if it is wider than the
            // wrap width. Spaces and zero-advance marks don't start a new line by themselves.
            if (wrap > 0 && i > lineStart && !IsSpace(cp) && advances[i] > 0 && width + advances[i] > wrap) {
                size_t brk = lastBreak > lineStart ? lastBreak : i;
                lines.emplace_back(lineStart, brk);
                lineStart = brk;
                width = 0;
                // Characters after the break move to the new line, so their width is counted
                // again.
                for (size_t k = brk; k < i; ++k) width += advances[k];
            }
            width += advances[i];
            if (IsSpace(cp) || IsWide(cp)) lastBreak = i + 1;
        }
        lines.emplace_back(lineStart, n);
        return lines;
    }

    LaidOutLine Line(size_t start, size_t end) {
        while (end > start && IsSpace(p.text[end - 1])) --end;  // trailing spaces hang
        LaidOutLine line;
        line.height = LineHeightOf(settings.font, settings.style.size);
        // A line of nothing but spaces keeps the base height and has no runs.
        if (end == start) return line;
        // fribidi_reorder_line works in place, so each line gets copies and the paragraph's arrays
        // stay usable for the next one.
        std::vector<FriBidiChar> visual = shaped;
        std::vector<FriBidiStrIndex> map(shaped.size());
        for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
        auto off = static_cast<FriBidiStrIndex>(start);
        auto count = static_cast<FriBidiStrIndex>(end - start);
        std::vector<FriBidiLevel> lineLevels = levels;
        if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, types.data(), count, off, baseDir,
                                 lineLevels.data(), visual.data(), map.data()) == 0) {
            visual = shaped;
            for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
        }
        float maxHeight = 0;
        std::vector<std::vector<size_t>> logicalOf;  // per run, the logical index of each glyph
        for (size_t v = start; v < end; ++v) {
            // For three right-to-left letters at 0, 1, 2 the map reads 2, 1, 0, so style and
            // advance are looked up by logical index and the glyph by visual position.
            auto logical = static_cast<size_t>(map[v]);
            size_t style = p.styleOf[logical];
            if (line.runs.empty() || runStyle != style) {
                line.runs.push_back({{}, {}, styles[style], line.width, 0});
                logicalOf.emplace_back();
                runStyle = style;
                maxHeight = std::max(maxHeight, LineHeightOf(settings.font, styles[style].size));
            }
            line.runs.back().glyphs.push_back(visual[v]);
            logicalOf.back().push_back(logical);
            line.runs.back().width += advances[logical];
            line.width += advances[logical];
        }
        // The tallest style on the line sets its height, which may be less than the base height.
        line.height = maxHeight;
        if (settings.font && settings.font->HasFace()) ShapeRuns(line, logicalOf, lineLevels);
        return line;
    }

    // Splits each run that holds Arabic-script or Thai letters into pieces of
    // one direction, shapes them from their logical text, and places the
    // line's runs again by their shaped widths.
    void ShapeRuns(LaidOutLine& line, const std::vector<std::vector<size_t>>& logicalOf,
                   const std::vector<FriBidiLevel>& lineLevels) const {
        std::vector<LaidOutRun> runs;
        for (size_t r = 0; r < line.runs.size(); ++r) {
            LaidOutRun& run = line.runs[r];
            const std::vector<size_t>& logical = logicalOf[r];
            if (std::none_of(logical.begin(), logical.end(), [&](size_t i) { return NeedsShaping(p.text[i]); })) {
                runs.push_back(std::move(run));
                continue;
            }
            for (size_t a = 0; a < logical.size();) {
                // Odd embedding levels are right-to-left.
                const bool rtl = (lineLevels[logical[a]] & 1) != 0;
                size_t b = a + 1;
                while (b < logical.size() && ((lineLevels[logical[b]] & 1) != 0) == rtl) ++b;
                LaidOutRun piece{run.glyphs.substr(a, b - a), {}, run.style, 0, 0};
                std::u32string text;
                // Taken from the paragraph's original letters, not from the forms fribidi put into
                // shaped.
                for (size_t k = a; k < b; ++k) text.push_back(p.text[logical[k]]);
                if (rtl) std::reverse(text.begin(), text.end());  // visual back to logical
                // A piece with nothing to join (Latin beside Persian) is drawn by
                // code point, so the font's fallback can stand in for its letters.
                if (std::any_of(text.begin(), text.end(), NeedsShaping))
                    piece.shaped = settings.font->Shape(text, rtl, run.style.size, run.style.bold, piece.width);
                // Without a shaped result the piece keeps its glyphs and is measured by their
                // advances.
                if (piece.shaped.empty())
                    for (size_t k = a; k < b; ++k) piece.width += advances[logical[k]];
                runs.push_back(std::move(piece));
                a = b;
            }
        }
        // Shaped widths can differ from the advances used for wrapping, so x positions are summed
        // anew; the line breaks stay as they were.
        line.width = 0;
        for (LaidOutRun& run : runs) {
            run.x = line.width;
            line.width += run.width;
        }
        line.runs = std::move(runs);
    }

    const Paragraph& p;
    const std::vector<TextStyle>& styles;
    const TextLayoutSettings& settings;
    FriBidiStrIndex len;
    std::vector<FriBidiChar> shaped;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<float> advances;
    FriBidiParType baseDir = FRIBIDI_PAR_LTR;
    size_t runStyle = 0;
};

}  // namespace

TextLayout LayoutText(std::string_view text, const TextLayoutSettings& settings) {
    std::vector<StyledRun> runs;
    if (settings.richText) runs = ParseRichText(text, settings.style);
    else runs.push_back({std::string(text), settings.style});

    std::vector<TextStyle> styles;
    // Starting with one paragraph gives empty text a line, and a trailing newline adds a blank
    // one.
    std::vector<Paragraph> paragraphs(1);
    for (auto& run : runs) {
        styles.push_back(run.style);
        for (char32_t cp : DecodeUtf8(run.text)) {
            // Dropping '\r' makes a CRLF pair count as one break.
            if (cp == '\r') continue;
            if (cp == '\n') {
                paragraphs.emplace_back();
                continue;
            }
            paragraphs.back().text.push_back(cp);
            paragraphs.back().styleOf.push_back(styles.size() - 1);
        }
    }

    TextLayout out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        bool rtl = ParagraphLayout(paragraphs[i], styles, settings).Run(out);
        // The first paragraph's direction stands for the whole text.
        if (i == 0) out.rightToLeft = rtl;
    }
    for (auto& line : out.lines) {
        out.width = std::max(out.width, line.width);
        out.height += line.height;
    }
    return out;
}

}  // namespace plat::ui
