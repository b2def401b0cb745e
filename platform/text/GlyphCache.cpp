/*
 * Caches, per thread and per font, script and language, the one glyph each character shapes to on
 * its own. A cache is found by a key of three pointers and holds a shared font reference, so the
 * font pointer in its key stays valid.
 */
#include "platform/text/GlyphCache.h"

#include "platform/text/FontMap.h"

#include <functional>

namespace {
struct Key {
    PangoFont* font;
    int script;
    PangoLanguage* language;
    bool operator==(const Key& other) const {
        return font == other.font && script == other.script && language == other.language;
    }
};

struct KeyHash {
    std::size_t operator()(const Key& key) const {
        return std::hash<const void*>()(key.font) ^ (std::hash<const void*>()(key.language) << 1) ^
               static_cast<std::size_t>(key.script) * 0x9E3779B9u;
    }
};
} // namespace

GlyphCache& GlyphCache::of(const PangoAnalysis& analysis) {
    thread_local std::unordered_map<Key, std::unique_ptr<GlyphCache>, KeyHash> caches;
    // operator[] creates an empty slot on a miss, filled once here.
    auto& cache = caches[Key{analysis.font, analysis.script, analysis.language}];
    if (!cache) {
        cache = std::make_unique<GlyphCache>(FontMap::sharedFont(analysis.font));
    }
    return *cache;
}

GlyphCache::Glyph GlyphCache::shapedAlone(gunichar c, const PangoAnalysis& analysis) {
    char text[8];
    const int length = g_unichar_to_utf8(c, text);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    // PANGO_SHAPE_NONE leaves positions unrounded, as the context does.
    pango_shape_with_flags(text, length, text, length, &analysis, glyphs, PANGO_SHAPE_NONE);
    Glyph result{-1, 0};
    if (glyphs->num_glyphs == 1) {
        const PangoGlyphInfo& info = glyphs->glyphs[0];
        // Accepted only as one real glyph at its own cluster, with no offset and an id that fits
        // an int; anything else yields id -1, which callers treat as a character that does not
        // shape alone.
        if (info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
            info.geometry.x_offset == 0 && info.geometry.y_offset == 0 &&
            glyphs->log_clusters[0] == 0 && info.glyph <= 0x7FFFFFFF) {
            result = {static_cast<int>(info.glyph), info.geometry.width};
        }
    }
    pango_glyph_string_free(glyphs);
    return result;
}
