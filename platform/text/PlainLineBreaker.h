#pragma once

#include "platform/text/LaidOutLine.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <pango/pango.h>
#include <vector>

// Lays out plain left-to-right text exactly as the calling thread's Pango layout would, without
// shaping it. Plain: every character draws as one glyph whose advance does not depend on its
// neighbours (kerning and ligatures off; no marks, joiners, variation selectors, controls or
// right-to-left text; scripts without contextual forms; emoji that stand alone). Glyphs and
// advances come from a per-thread cache, items of common paragraphs from cached ones, and lines
// are filled by the layout's own rule over Pango's break opportunities. Gives nothing for other
// text, and where a line would break inside a word (Pango may add a hyphen there): such text
// needs the full layout.
class PlainLineBreaker {
public:
    // `width` in Pango units; `features` are the font features the layout applies to all text.
    static std::optional<std::vector<LaidOutLine>> layOut(const QByteArray& utf8,
                                                          const PangoFontDescription* font,
                                                          int width, PangoAttrList* features);

private:
    // Characters [start, end) of items_[item].
    struct Range {
        std::size_t item = 0;
        int start = 0;
        int end = 0;
    };
    enum class Fit { None, Some, All, Empty };
    // An item as the itemizer makes it: its own when the itemizer made it, else a cached one's
    // analysis placed on text[offset, offset + length).
    struct Item {
        PangoAnalysis* analysis = nullptr;
        int offset = 0;
        int length = 0;
        int chars = 0;
        PangoItem* owned = nullptr;
    };

    PlainLineBreaker(const QByteArray& utf8, int width);
    ~PlainLineBreaker();
    PlainLineBreaker(const PlainLineBreaker&) = delete;
    PlainLineBreaker& operator=(const PlainLineBreaker&) = delete;

    bool layOutText(const PangoFontDescription* font, PangoAttrList* features);
    bool scan();
    bool cachedItems(int startChar, int endChar);
    bool wideItems(int startChar, int endChar);
    bool layOutParagraph(int startByte, int endByte, int delimiter, int startChar,
                         PangoAttrList* features);
    PangoAttrList* itemizeAttributes();
    bool fillLine(std::vector<Range>& queue, std::size_t& head);
    bool fit(Range& item, bool forceFit, bool noBreakAtEnd, bool isLastItem,
             std::vector<Range>& line, Fit& result);
    void addLine(const std::vector<Range>& line, int lineStart, int lineEnd, bool wrapped);

    bool canBreakAt(int offset, bool charWrap) const {
        if (offset == chars_) {
            return true;
        }
        return charWrap ? attrs_[offset].is_char_break : attrs_[offset].is_line_break;
    }
    bool needsHyphen(int offset) const {
        return attrs_[offset].break_inserts_hyphen || attrs_[offset].break_removes_preceding;
    }
    int widthOf(int from, int to) const {
        int width = 0;
        for (int i = from; i < to; ++i) {
            width += advances_[i];
        }
        return width;
    }

    const char* text_;
    int length_;
    int width_;
    const PangoFontDescription* font_ = nullptr;
    PangoAttrList* features_ = nullptr;
    int chars_ = 0;
    int remaining_ = 0;
    std::vector<int> bytes_; // of each character, and the text's length at the end
    std::vector<gunichar> characters_;
    std::vector<int> glyphs_;
    std::vector<int> advances_;
    std::vector<PangoLogAttr> attrs_;
    std::vector<Item> items_;
    PangoAttrList* itemizeAttributes_ = nullptr;
    std::vector<std::shared_ptr<PangoFont>> fonts_; // by item
    std::vector<LaidOutLine> lines_;
};
