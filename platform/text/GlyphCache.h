#pragma once

#include <memory>
#include <pango/pango.h>
#include <unordered_map>

// How single characters shape in one font for one script and language, cached per thread: with
// kerning and ligatures off, a character that shapes on its own has, anywhere in a text, the glyph
// and advance it has alone.
class GlyphCache {
public:
    struct Glyph {
        int id = -1;     // negative when the character does not shape to one plain glyph alone
        int advance = 0; // Pango units
    };

    // The calling thread's cache for the item's font, script and language.
    static GlyphCache& of(const PangoAnalysis& analysis);

    explicit GlyphCache(std::shared_ptr<PangoFont> font) : font_(std::move(font)) {
        for (Glyph& glyph : low_) {
            glyph.id = kUnknown;
        }
    }

    Glyph glyph(gunichar c, const PangoAnalysis& analysis) {
        Glyph* slot = c < kLow ? &low_[c] : &high_.try_emplace(c, Glyph{kUnknown, 0}).first->second;
        if (slot->id == kUnknown) {
            *slot = shapedAlone(c, analysis);
        }
        return *slot;
    }

private:
    static constexpr int kUnknown = -2;
    static constexpr gunichar kLow = 0x800;

    static Glyph shapedAlone(gunichar c, const PangoAnalysis& analysis);

    std::shared_ptr<PangoFont> font_; // keeps the font, and so its address, alive
    Glyph low_[kLow] = {};
    std::unordered_map<gunichar, Glyph> high_;
};
