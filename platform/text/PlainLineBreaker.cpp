/*
 * Lays out plain UTF-8 text into lines of a given width in Pango units without a full Pango
 * layout, or refuses the text. scan() accepts only characters that shape alone; each paragraph
 * between newlines gets items from CachedTextItem (cachedItems for one alphabetic script,
 * wideItems for Chinese and Japanese) or from the itemizer, then break attributes as the layout
 * computes them, and per-character glyphs and advances from GlyphCache. fillLine packs item ranges
 * greedily, backing up to the last break opportunity, and addLine turns each line into glyph runs.
 * Any case not reproduced makes layOut return no lines.
 */
#include "platform/text/PlainLineBreaker.h"

#include "platform/text/CachedTextItem.h"
#include "platform/text/FontMap.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/SimpleLineBreaks.h"

#include <algorithm>
#include <functional>
#include <pango/pangocairo.h>
#include <string>
#include <tuple>
#include <unordered_map>

namespace {
// Items of any script not listed here are refused.
bool plainScript(int script) {
    switch (script) {
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_CYRILLIC:
    case G_UNICODE_SCRIPT_HAN:
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
    case G_UNICODE_SCRIPT_HANGUL:
        return true;
    default:
        return false;
    }
}

// A character that shapes on its own: no mark, joiner, control or format character, nothing
// that pairs with a neighbour (flags, skin tones, hyphenation points), in a script whose letters
// are set without contextual forms.
bool plainCharacter(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return false;
    default:
        break;
    }
    if (c == 0x2027 || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F3FB && c <= 0x1F3FF)) {
        return false;
    }
    return plainScript(g_unichar_get_script(c));
}

// How far from the line's end the layout stops looking closely at break opportunities.
int safeDistance(const PangoAnalysis& analysis) {
    // Cached per font and language. Example: an approximate character width of 5120 units (5 pt)
    // gives a distance of 15360.
    thread_local std::unordered_map<PangoFont*, std::unordered_map<PangoLanguage*, int>> distances;
    auto& byLanguage = distances[analysis.font];
    const auto found = byLanguage.find(analysis.language);
    if (found != byLanguage.end()) {
        return found->second;
    }
    FontMap::sharedFont(analysis.font); // the key's address stays the font's
    PangoFontMetrics* metrics = pango_font_get_metrics(analysis.font, analysis.language);
    const int distance = pango_font_metrics_get_approximate_char_width(metrics) * 3;
    pango_font_metrics_unref(metrics);
    byLanguage.emplace(analysis.language, distance);
    return distance;
}

// Characters Pango's itemizer gives no font of their own (they take their neighbours').
bool takesNeighbourFont(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    case G_UNICODE_SPACE_SEPARATOR:
        return c != 0x1680;
    default:
        return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    }
}

// Left-to-right characters that start no item of their own in a run of Latin, Greek or Cyrillic
// text: no emoji, nothing set upright in vertical text, no right-to-left letters.
bool singleItemCharacter(gunichar c) {
    if (c >= 0x0590 && !(c >= 0x1D00 && c < 0x2070) && !(c >= 0x20A0 && c < 0x20D0)) {
        return false;
    }
    switch (c) {
    case 0xA7:
    case 0xA9:
    case 0xAE:
    case 0xB1:
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xD7:
    case 0xF7:
    case 0x2EA:
    case 0x2EB:
    case 0x2016:
    case 0x2020:
    case 0x2021:
    case 0x2030:
    case 0x2031:
    case 0x203B:
    case 0x203C:
    case 0x2042:
    case 0x2047:
    case 0x2048:
    case 0x2049:
    case 0x2051:
    case 0x2065:
        return false;
    default:
        return true;
    }
}

// Emoji that are drawn as emoji on their own, without a variation selector.
bool plainEmoji(gunichar c) {
    return c >= 0x1F600 && c <= 0x1F64F;
}

} // namespace

bool PlainLineBreaker::scan() {
    bytes_.reserve(static_cast<std::size_t>(length_) + 1);
    characters_.reserve(static_cast<std::size_t>(length_));
    // Records each character's byte offset and code point; one character that is not plain refuses
    // the whole text.
    for (const char* p = text_; p < text_ + length_; p = g_utf8_next_char(p)) {
        const auto lead = static_cast<unsigned char>(*p);
        const gunichar c = lead < 0x80 ? lead : g_utf8_get_char(p);
        // ASCII passes only as a printable character or a newline; tabs, carriage returns and
        // other controls refuse the text.
        const bool plain = c < 0x80 ? (c >= 0x20 && c < 0x7F) || c == '\n' : plainCharacter(c);
        if (!plain) {
            return false;
        }
        bytes_.push_back(static_cast<int>(p - text_));
        characters_.push_back(c);
    }
    chars_ = static_cast<int>(characters_.size());
    // A closing offset at the text's length, so bytes_[i + 1] − bytes_[i] is the size of character
    // i; for "aé" bytes_ is {0, 1, 3}.
    bytes_.push_back(length_);
    glyphs_.assign(characters_.size(), 0);
    advances_.assign(characters_.size(), 0);
    // One log attribute more than characters, as Pango's break functions fill one per position
    // including the end.
    attrs_.assign(characters_.size() + 1, PangoLogAttr{});
    return true;
}

// Most paragraphs are text in one script and the description's first font, now and then with
// emoji between words: their items are made from cached ones instead of running the itemizer,
// one for each run of text or emoji, as the itemizer splits them.
bool PlainLineBreaker::cachedItems(int startChar, int endChar) {
    // An empty paragraph has no run to make.
    if (startChar == endChar) {
        return false;
    }
    int script = G_UNICODE_SCRIPT_COMMON;
    bool anyEmoji = false;
    for (int i = startChar; i < endChar; ++i) {
        const gunichar c = characters_[i];
        if (plainEmoji(c)) {
            anyEmoji = true;
            continue;
        }
        if (!singleItemCharacter(c)) {
            return false;
        }
        // ASCII letters count as Latin and other ASCII as common, without a Unicode lookup.
        const int own = c < 0x80 ? (g_ascii_isalpha(static_cast<char>(c)) ? G_UNICODE_SCRIPT_LATIN
                                                                          : G_UNICODE_SCRIPT_COMMON)
                                 : g_unichar_get_script(c);
        if (own != G_UNICODE_SCRIPT_COMMON) {
            // A second script means the itemizer would split the paragraph, which these cached
            // items cannot reproduce.
            if (script != G_UNICODE_SCRIPT_COMMON && own != script) {
                return false;
            }
            script = own;
        }
    }
    if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_LATIN &&
        script != G_UNICODE_SCRIPT_GREEK && script != G_UNICODE_SCRIPT_CYRILLIC) {
        return false;
    }
    CachedTextItem& text = CachedTextItem::of(font_, script, false, features_);
    CachedTextItem* emoji =
        anyEmoji ? &CachedTextItem::of(font_, script, true, features_) : nullptr;
    // Both items must come from the description's first font; otherwise fallback would decide
    // them.
    if (!text.usable() || (emoji && !emoji->usable())) {
        return false;
    }
    // Runs of text and of emoji, and whether each text run has a character of its own font.
    std::vector<std::pair<int, int>> runs; // start character, and 1 for emoji
    for (int i = startChar; i < endChar; ++i) {
        const gunichar c = characters_[i];
        const int isEmoji = plainEmoji(c) ? 1 : 0;
        if (runs.empty() || runs.back().second != isEmoji) {
            runs.emplace_back(i, isEmoji);
        }
        // Every character must be in its run's font; blanks and characters that take a neighbour's
        // font are exempt in text runs, as the itemizer chooses no font for them.
        if (isEmoji ? !emoji->has(c)
                    : !(c == ' ' || (c >= 0x80 && takesNeighbourFont(c)) || text.has(c))) {
            return false;
        }
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const int from = runs[r].first;
        const int to = r + 1 < runs.size() ? runs[r + 1].first : endChar;
        if (!runs[r].second) {
            bool ownFont = false;
            for (int i = from; i < to && !ownFont; ++i) {
                const gunichar c = characters_[i];
                ownFont = !(c == ' ' || (c >= 0x80 && takesNeighbourFont(c)));
            }
            // A text run of only blanks keeps the text font only if that font has a blank.
            if (!ownFont && !text.has(' ')) {
                return false;
            }
        }
    }
    // Items are added only after every check passes, so a refusal leaves items_ unchanged.
    // Example: "hi 😀 yo" has runs at 0, 3 and 4, giving text [0, 3), emoji [3, 4) and text [4, 7).
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const int from = runs[r].first;
        const int to = r + 1 < runs.size() ? runs[r + 1].first : endChar;
        const CachedTextItem& cached = runs[r].second ? *emoji : text;
        // owned is null: the analysis belongs to the cached item and is not freed here.
        items_.push_back(
            Item{cached.analysis(), bytes_[from], bytes_[to] - bytes_[from], to - from, nullptr});
    }
    return true;
}

namespace {
bool wideScript(int script) {
    return script == G_UNICODE_SCRIPT_HAN || script == G_UNICODE_SCRIPT_HIRAGANA ||
           script == G_UNICODE_SCRIPT_KATAKANA;
}

// Characters the itemizer's script runs pair up (brackets and quotes): a closing one takes the
// script of its opening one, which may differ from its neighbours'.
bool paired(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
        return true;
    default:
        return c == '<' || c == '>' || c == 0xFF1C || c == 0xFF1E;
    }
}

// A letter of the script that the itemizer gives an item of its own.
const char* letterOf(int script) {
    switch (script) {
    case G_UNICODE_SCRIPT_HAN:
        return "\u4e00";
    case G_UNICODE_SCRIPT_HIRAGANA:
        return "\u3042";
    case G_UNICODE_SCRIPT_KATAKANA:
        return "\u30a2";
    case G_UNICODE_SCRIPT_GREEK:
        return "\u03b1";
    case G_UNICODE_SCRIPT_CYRILLIC:
        return "\u0430";
    case G_UNICODE_SCRIPT_LATIN:
        return "a";
    default:
        return nullptr;
    }
}
} // namespace

// Paragraphs of Chinese or Japanese text, with Latin words, punctuation and emoji among it:
// items made as the itemizer makes them, from cached ones. A script run goes on through common
// characters (blanks, digits, punctuation, emoji) and ends where a letter of another script
// starts; emoji runs end at the first character that is not one. Within a run, an item goes
// on while its characters' font does; blanks take the font of the item they are in, or of the
// next character, or at the run's end, the font the run has for a blank.
bool PlainLineBreaker::wideItems(int startChar, int endChar) {
    auto scriptOf = [](gunichar c) {
        if (c < 0x80) {
            return g_ascii_isalpha(static_cast<char>(c)) ? G_UNICODE_SCRIPT_LATIN
                                                         : G_UNICODE_SCRIPT_COMMON;
        }
        return g_unichar_get_script(c);
    };
    int firstScript = G_UNICODE_SCRIPT_COMMON;
    bool mixed = false;
    bool anyWide = false;
    bool anyPaired = false;
    for (int i = startChar; i < endChar; ++i) {
        const gunichar c = characters_[i];
        if (c >= 0x1F000 && !plainEmoji(c)) {
            return false;
        }
        anyPaired = anyPaired || paired(c);
        const int script = scriptOf(c);
        if (script == G_UNICODE_SCRIPT_COMMON) {
            continue;
        }
        if (!letterOf(script)) {
            return false;
        }
        anyWide = anyWide || wideScript(script);
        if (firstScript == G_UNICODE_SCRIPT_COMMON) {
            firstScript = script;
        }
        mixed = mixed || script != firstScript;
    }
    // At least one Chinese or Japanese letter is needed. Paired punctuation with mixed scripts is
    // refused, as a closing mark would take its opening mark's script, which this code does not
    // track.
    if (!anyWide || (anyPaired && mixed)) {
        return false;
    }

    // The fonts of each kind of run, looked up once for the paragraph.
    std::vector<std::tuple<int, bool, CachedTextItem::Fonts*>> fonts;
    // Memoised per paragraph in a small vector, so the thread-wide lookup runs once per kind of
    // run.
    auto fontsFor = [&](int script, bool emoji) -> CachedTextItem::Fonts& {
        for (const auto& [s, e, f] : fonts) {
            if (s == script && e == emoji) {
                return *f;
            }
        }
        fonts.emplace_back(script, emoji, &CachedTextItem::fontsFor(font_, script, emoji));
        return *std::get<2>(fonts.back());
    };
    struct Pending {
        int start;
        int script;
        bool emoji;
        CachedTextItem::Choice font;
        gunichar sample; // a character of the item in its font
        int firstSpace;  // where the blanks the item ends with start, or -1
    };
    // Turns a pending item into a cached one: the sample is the script's letter then a character
    // the item has in its font, so the itemizer's last item carries that font's analysis.
    // item.script is never common, since script starts at firstScript and every script met passed
    // letterOf.
    auto close = [&](const Pending& item, int end) {
        std::string sample = letterOf(item.script);
        PangoFont* font = item.font.font;
        if (font) {
            char buffer[8] = {};
            sample.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(item.sample, buffer)));
        } else {
            // An item of blanks only has no font of its own and is matched with the font the run's
            // fonts give a blank.
            font = CachedTextItem::fontFor(fontsFor(item.script, false), ' ').font;
            sample += "\U0001F600 ";
        }
        CachedTextItem* cached =
            font ? CachedTextItem::withFont(font_, item.script, item.emoji, font, sample, features_)
                 : nullptr;
        if (!cached) {
            return false;
        }
        items_.push_back(Item{cached->analysis(), bytes_[item.start],
                              bytes_[end] - bytes_[item.start], end - item.start, nullptr});
        return true;
    };
    const std::size_t firstItem = items_.size();
    // Drops the items this call added, so the itemizer starts from a clean list.
    auto fail = [&] {
        items_.resize(firstItem);
        return false;
    };
    int script = firstScript;
    std::optional<Pending> item;
    for (int i = startChar; i < endChar; ++i) {
        const gunichar c = characters_[i];
        const int own = scriptOf(c);
        const bool emoji = plainEmoji(c);
        // Common characters (blanks, digits, punctuation, emoji) continue the current script run.
        const bool newScript = own != G_UNICODE_SCRIPT_COMMON && own != script;
        script = newScript ? own : script;
        const bool space = c == ' ' || (c >= 0x80 && takesNeighbourFont(c));
        // A blank's choice is never compared: blanks continue below, and a null font is replaced
        // before positions are compared.
        CachedTextItem::Choice font{nullptr, 0xFFFF};
        if (!space) {
            font = CachedTextItem::fontFor(fontsFor(script, emoji), c);
            if (!font.font) {
                return fail();
            }
        }
        if (!item || newScript || item->emoji != emoji) {
            // A new run: its first item starts here.
            if (item && !close(*item, i)) {
                return fail();
            }
            // firstSpace starts at i when the item begins with a blank.
            item = Pending{i, script, emoji, font, c, space ? i : -1};
            continue;
        }
        const int firstSpace = item->firstSpace;
        // Tracks where the item's trailing blanks start; a non-blank resets it to -1. The previous
        // value stays in firstSpace for the split below.
        item->firstSpace = space ? (firstSpace >= 0 ? firstSpace : i) : -1;
        if (space || font.font == item->font.font) {
            continue;
        }
        // An item holding only blanks so far takes the first font found after them.
        if (!item->font.font) {
            item->font = font;
            item->sample = c;
            continue;
        }
        // The font changes. Blanks the item ends with go to the new item when its font comes
        // earlier among the description's fonts.
        const int split =
            firstSpace > item->start && font.position < item->font.position ? firstSpace : i;
        // Example: 漢 in the set's second font, a blank, then 1 in its first: firstSpace is 1 and
        // position 0 < 1, so the items are [0, 1) and then " 1".
        if (!close(*item, split)) {
            return fail();
        }
        item = Pending{split, script, emoji, font, c, -1};
    }
    // An empty paragraph leaves no pending item and is refused here; with cachedItems refusing it
    // too, it gets no items and one empty line.
    if (!item || !close(*item, endChar)) {
        return fail();
    }
    return true;
}

bool PlainLineBreaker::layOutText(const PangoFontDescription* font, PangoAttrList* features) {
    if (!scan()) {
        return false;
    }
    // Set before any paragraph, as itemizeAttributes() and the cached items read them.
    font_ = font;
    features_ = features;
    int startChar = 0;
    int startByte = 0;
    for (;;) {
        int endChar = startChar;
        // A paragraph ends at a newline or at the end of the text.
        while (endChar < chars_ && characters_[endChar] != '\n') {
            ++endChar;
        }
        // 1 when a newline ends the paragraph; that byte reaches break analysis but belongs to no
        // item.
        const int delimiter = endChar < chars_ ? 1 : 0;
        if (!layOutParagraph(startByte, bytes_[endChar], delimiter, startChar, features)) {
            return false;
        }
        // Only the last paragraph lacks a newline, so text ending in "\n" ends with an empty
        // paragraph and empty text is one empty paragraph. Example: "ab\ncd" lays out bytes [0, 2)
        // with delimiter 1, then [3, 5) with none.
        if (!delimiter) {
            return true;
        }
        startChar = endChar + 1;
        startByte = bytes_[startChar];
    }
}

bool PlainLineBreaker::layOutParagraph(int startByte, int endByte, int delimiter, int startChar,
                                       PangoAttrList* features) {
    const std::size_t firstItem = items_.size();
    bool applyFeatures = false;
    const int endChar =
        startChar + static_cast<int>(g_utf8_strlen(text_ + startByte, endByte - startByte));
    // The itemizer runs only when neither cached path applies and the paragraph has text; its
    // items are owned and freed in the destructor.
    if (!cachedItems(startChar, endChar) && !wideItems(startChar, endChar) && startByte < endByte) {
        GList* list =
            pango_itemize_with_base_dir(FontMap::context(), PANGO_DIRECTION_LTR, text_, startByte,
                                        endByte - startByte, itemizeAttributes(), nullptr);
        for (GList* l = list; l; l = l->next) {
            auto* item = static_cast<PangoItem*>(l->data);
            items_.push_back(
                Item{&item->analysis, item->offset, item->length, item->num_chars, item});
        }
        g_list_free(list);
        applyFeatures = true;
    }
    // Features go only to itemizer items; cached items had them applied when made.
    if (features && applyFeatures) {
        PangoAttrIterator* iterator = pango_attr_list_get_iterator(features);
        for (std::size_t i = firstItem; i < items_.size(); ++i) {
            pango_item_apply_attrs(items_[i].owned, iterator);
        }
        pango_attr_iterator_destroy(iterator);
    }

    // Break opportunities as the layout finds them for the paragraph and its line break.
    const char* paragraph = text_ + startByte;
    const int paragraphLength = endByte - startByte + delimiter;
    if (SimpleLineBreaks::applies(paragraph, paragraphLength)) {
        SimpleLineBreaks::compute(paragraph, paragraphLength, attrs_.data() + startChar);
    } else {
        // Attributes are written from the paragraph's first character, with room for every
        // remaining position of the text.
        pango_default_break(paragraph, paragraphLength, nullptr, attrs_.data() + startChar,
                            chars_ + 1 - startChar);
    }
    int offset = 0;
    for (std::size_t i = firstItem; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // Each item tailors its own characters plus the position after them.
        pango_tailor_break(text_ + item.offset, item.length, item.analysis, -1,
                           attrs_.data() + startChar + offset, item.chars + 1);
        offset += item.chars;
    }
    if (features && firstItem < items_.size()) {
        // Breaks changed by feature attributes, over the paragraph and its newline, with the first
        // item's byte offset as the attribute offset.
        pango_attr_break(text_ + startByte, endByte - startByte + delimiter, features,
                         items_[firstItem].offset, attrs_.data() + startChar,
                         chars_ + 1 - startChar);
    }

    std::vector<Range> queue;
    int character = startChar;
    for (std::size_t i = firstItem; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const PangoAnalysis& analysis = *item.analysis;
        // Only left-to-right, horizontal items of plain scripts without these flags are handled;
        // any other item refuses the text.
        if (!analysis.font || analysis.level != 0 || !plainScript(analysis.script) ||
            analysis.gravity != PANGO_GRAVITY_SOUTH ||
            (analysis.flags &
             (PANGO_ANALYSIS_FLAG_CENTERED_BASELINE | PANGO_ANALYSIS_FLAG_IS_ELLIPSIS |
              PANGO_ANALYSIS_FLAG_NEED_HYPHEN))) {
            return false;
        }
        GlyphCache& table = GlyphCache::of(analysis);
        for (int k = character; k < character + item.chars; ++k) {
            const GlyphCache::Glyph glyph = table.glyph(characters_[k], analysis);
            // A character that does not shape alone refuses the text, since glyphs are taken per
            // character.
            if (glyph.id < 0) {
                return false;
            }
            glyphs_[k] = glyph.id;
            advances_[k] = glyph.advance;
        }
        // A range is an item's index with its first and past-the-last characters; fit advances
        // start when a line takes part of it.
        queue.push_back({i, character, character + item.chars});
        character += item.chars;
    }
    // One font reference per item, filled by addLine on first use.
    fonts_.resize(items_.size());

    if (queue.empty()) {
        // A paragraph with no items is one empty line at its start.
        lines_.push_back(LaidOutLine{startByte, {}, 0, 0});
        return true;
    }
    std::size_t head = 0;
    while (head < queue.size()) {
        // Each call lays out one line and moves head past the ranges it used.
        if (!fillLine(queue, head)) {
            return false;
        }
    }
    return true;
}

bool PlainLineBreaker::fillLine(std::vector<Range>& queue, std::size_t& head) {
    std::vector<Range> line;
    const int lineStart = queue[head].start;
    bool haveBreak = false;
    // The line as it stood before the last item holding a break opportunity: remaining width, that
    // item's queue index and the count of runs placed before it.
    int breakRemaining = 0;
    std::size_t breakHead = 0;
    std::size_t breakRuns = 0;
    bool wrapped = false;
    // Each line starts with the full width, in Pango units.
    remaining_ = width_;
    while (head < queue.size()) {
        Range& item = queue[head];
        const int oldStart = item.start;
        const int oldChars = item.end - item.start;
        const int oldRemaining = remaining_;
        const bool firstInLine = line.empty();
        const bool lastInLine = head + 1 == queue.size();
        Fit result = Fit::None;
        // forceFit stays on until the line has a break opportunity: with nowhere to back up to,
        // the item must break inside itself, by character if needed.
        if (!fit(item, !haveBreak, false, lastInLine, line, result)) {
            return false;
        }
        if (result == Fit::All) {
            // Looks for any break opportunity inside the fitted item, skipping the line's own
            // start; fit finds the exact one later if the line overflows.
            for (int i = firstInLine ? 1 : 0; i < oldChars; ++i) {
                if (canBreakAt(oldStart + i, false)) {
                    haveBreak = true;
                    breakRemaining = oldRemaining;
                    breakHead = head;
                    breakRuns = line.size() - 1;
                    break;
                }
            }
            ++head;
            continue;
        }
        wrapped = true;
        // None comes only without forceFit, so a break opportunity was recorded.
        if (result == Fit::None) {
            // Back up to the item holding the last break opportunity and break inside it.
            line.resize(breakRuns);
            head = breakHead;
            remaining_ = breakRemaining;
            // noBreakAtEnd keeps the break inside that item rather than after it.
            if (!fit(queue[head], true, true, head + 1 == queue.size(), line, result)) {
                return false;
            }
        }
        break;
    }
    // The line ends where the first range left in the queue starts, which after a partial fit is
    // the rest of the split item.
    const int lineEnd = head < queue.size() ? queue[head].start : queue.back().end;
    // A break that would add a hyphen is left to the full layout.
    if (needsHyphen(lineEnd)) {
        return false;
    }
    addLine(line, lineStart, lineEnd, wrapped);
    return true;
}

bool PlainLineBreaker::fit(Range& item, bool forceFit, bool noBreakAtEnd, bool isLastItem,
                           std::vector<Range>& line, Fit& result) {
    const int n = item.end - item.start;
    int width = widthOf(item.start, item.end);
    int extra = 0;
    // With a break after the item, a trailing blank may hang past the edge, so its advance is
    // subtracted. Example: with 1024-unit advances, "ab " is 3072 wide but needs 2048.
    if (!noBreakAtEnd && canBreakAt(item.end, false)) {
        if (attrs_[item.end].break_inserts_hyphen) {
            return false;
        }
        extra = attrs_[item.end - 1].is_white ? -advances_[item.end - 1] : 0;
    }
    // A single character always goes on an empty line, so every line takes something. remaining_
    // drops by the full width, blank included, floored at zero.
    if ((width + extra <= remaining_ || (n == 1 && line.empty())) && !noBreakAtEnd) {
        line.push_back(item);
        remaining_ = std::max(remaining_ - width, 0);
        result = Fit::All;
        return true;
    }

    const int originalWidth = width;
    const int originalExtra = extra;
    int breakChars = n;
    int breakWidth = width;
    int breakExtra = extra;
    // Within this distance of the edge, break candidates are weighed one by one.
    const int safe = safeDistance(*items_[item.item].analysis);
    bool charWrap = false;
    for (;;) {
        width = 0;
        // width is the advance of the characters before position at; with noBreakAtEnd the item's
        // end is no candidate.
        for (int chars = 0; chars < (noBreakAtEnd ? n : n + 1); ++chars) {
            const int at = item.start + chars;
            const bool hyphen = needsHyphen(at);
            if (hyphen) {
                extra = 0; // a hyphen only adds width, which the look-ahead below ignores
            } else if (chars > 0 && attrs_[at - 1].is_white) {
                extra = -advances_[at - 1];
            } else {
                extra = 0;
            }
            // Stops once even the discounted width is past the edge by more than the safe distance
            // and a break inside the item is already chosen.
            if (std::min(width + extra, width) > remaining_ + safe && breakChars < n) {
                break;
            }
            // No break is taken at the very start of a line.
            if (canBreakAt(at, charWrap) && (chars > 0 || !line.empty())) {
                if (hyphen) {
                    return false;
                }
                // Well inside the edge, each later opportunity replaces the previous one.
                if (chars == 0 || width + extra < remaining_ - safe) {
                    breakChars = chars;
                    breakWidth = width;
                    breakExtra = extra;
                } else {
                    const int measured = width;
                    // Near the edge, the trailing blank is discounted except at the paragraph's
                    // final end; the candidate wins if nothing inside the item was chosen yet, if
                    // it fits, or if it is narrower than the current choice.
                    if (chars > 0 && (chars < n || !isLastItem) && attrs_[at - 1].is_white) {
                        extra = -advances_[at - 1];
                    } else {
                        extra = 0;
                    }
                    if (breakChars == n || measured + extra <= remaining_ ||
                        measured + extra < breakWidth + breakExtra) {
                        breakChars = chars;
                        breakWidth = measured;
                        breakExtra = extra;
                    }
                }
            }
            if (chars < n) {
                width += advances_[at];
            }
        }
        // When even the best break overflows and the item must fit, the scan restarts from the
        // item's original measure, allowing breaks between any characters.
        if (!charWrap && forceFit && breakWidth + breakExtra > remaining_) {
            charWrap = true;
            breakChars = n;
            breakWidth = originalWidth;
            breakExtra = originalExtra;
            continue;
        }
        break;
    }

    // Without forceFit an overflow places nothing, and fillLine backs up.
    if (!forceFit && breakWidth + breakExtra > remaining_) {
        result = Fit::None;
        return true;
    }
    remaining_ = std::max(remaining_ - (breakWidth + breakExtra), 0);
    // The whole item goes on the line; a hyphen-adding break after it is refused.
    if (breakChars == n) {
        if (canBreakAt(item.end, charWrap) && needsHyphen(item.end)) {
            return false;
        }
        line.push_back(item);
        result = Fit::All;
    } else if (breakChars == 0) {
        // Nothing of this item fits; it starts the next line.
        result = Fit::Empty;
    } else {
        // A prefix goes on the line, and the queue's range keeps the rest for the next one.
        line.push_back({item.item, item.start, item.start + breakChars});
        item.start += breakChars;
        result = Fit::Some;
    }
    return true;
}

void PlainLineBreaker::addLine(const std::vector<Range>& line, int lineStart, int lineEnd,
                               bool wrapped) {
    // A wrapped line's final blank takes no room (the layout empties its glyph).
    const bool finalBlankEmptied = wrapped && lineEnd > 0 && attrs_[lineEnd - 1].is_white;
    int blanksFrom = lineEnd;
    // Trailing whitespace is measured so that right can leave it out.
    while (blanksFrom > lineStart && g_unichar_isspace(characters_[blanksFrom - 1])) {
        --blanksFrom;
    }
    LaidOutLine laidOut;
    laidOut.startIndex = bytes_[lineStart];
    int x = 0;
    int blanks = 0;
    for (const Range& range : line) {
        // Runs of the same item share one font reference.
        auto& font = fonts_[range.item];
        if (!font) {
            font = FontMap::sharedFont(items_[range.item].analysis->font);
        }
        GlyphRun run;
        run.font = font;
        // Positions are summed in Pango units and converted to points per run, so rounding does
        // not accumulate.
        run.x = static_cast<qreal>(x) / PANGO_SCALE;
        run.text = QByteArray(text_ + bytes_[range.start], bytes_[range.end] - bytes_[range.start]);
        run.glyphs.reserve(static_cast<std::size_t>(range.end - range.start));
        run.clusters.reserve(static_cast<std::size_t>(range.end - range.start));
        for (int i = range.start; i < range.end; ++i) {
            const int bytes = bytes_[i + 1] - bytes_[i];
            // The emptied blank keeps its bytes in a cluster with no glyph and adds no advance.
            if (finalBlankEmptied && i == lineEnd - 1) {
                run.clusters.push_back({bytes, 0});
                continue;
            }
            // Each character is one glyph and one cluster, as it shaped alone.
            run.glyphs.push_back({static_cast<unsigned int>(glyphs_[i]),
                                  static_cast<qreal>(advances_[i]) / PANGO_SCALE, 0, 0});
            run.clusters.push_back({bytes, 1});
            x += advances_[i];
            if (i >= blanksFrom) {
                blanks += advances_[i];
            }
        }
        laidOut.runs.push_back(std::move(run));
    }
    laidOut.left = 0;
    // Example: "ab  " wrapped with 1024-unit advances draws a, b and one blank: x is 3072 and
    // blanks 1024, so right is 2 points.
    laidOut.right = static_cast<qreal>(std::max(0, x - blanks)) / PANGO_SCALE;
    lines_.push_back(std::move(laidOut));
}

// Keeps a pointer into utf8, which must outlive the breaker; width is in Pango units, like the
// advances it is compared with.
PlainLineBreaker::PlainLineBreaker(const QByteArray& utf8, int width)
    : text_(utf8.constData()), length_(static_cast<int>(utf8.size())), width_(width) {
}

// The font description as an attribute over all the text, as the layout gives it to the
// itemizer; made when a paragraph needs the itemizer.
PangoAttrList* PlainLineBreaker::itemizeAttributes() {
    // Created once and reused by every paragraph that needs the itemizer; font_ must be set first.
    if (!itemizeAttributes_) {
        itemizeAttributes_ = pango_attr_list_new();
        pango_attr_list_insert(itemizeAttributes_, pango_attr_font_desc_new(font_));
    }
    return itemizeAttributes_;
}

PlainLineBreaker::~PlainLineBreaker() {
    if (itemizeAttributes_) {
        pango_attr_list_unref(itemizeAttributes_);
    }
    // Only itemizer items are owned; cached analyses belong to CachedTextItem.
    for (const Item& item : items_) {
        if (item.owned) {
            pango_item_free(item.owned);
        }
    }
}

std::optional<std::vector<LaidOutLine>> PlainLineBreaker::layOut(const QByteArray& utf8,
                                                                 const PangoFontDescription* font,
                                                                 int width,
                                                                 PangoAttrList* features) {
    PlainLineBreaker breaker(utf8, width);
    // One refused paragraph discards every line, and the whole text gets nullopt.
    if (!breaker.layOutText(font, features)) {
        return std::nullopt;
    }
    return std::move(breaker.lines_);
}
