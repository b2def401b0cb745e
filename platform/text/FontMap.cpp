/*
 * Gives each thread its own Pango context on a cairo font map set up for PDF measuring: fontconfig
 * with colour fonts rejected, no hinting, 72 dots per inch and unrounded glyph positions.
 * description() turns a QFont into a Pango description by family, bold, italic and size, and
 * sharedFont() keeps one reference per font pointer for the thread's life, so other caches can key
 * on font addresses.
 */
#include "platform/text/FontMap.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unordered_map>

namespace {
// A fontconfig rule rejecting every font whose pattern has color set to true.
const char kRejectColourFonts[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <selectfont><rejectfont><pattern>
    <patelt name="color"><bool>true</bool></patelt>
  </pattern></rejectfont></selectfont>
</fontconfig>)";

// The system's configuration with colour fonts rejected; built once, shared by every thread's
// font map. Null when the configuration cannot be loaded: the default one is used then.
FcConfig* pdfFontConfig() {
    // A function-local static, so the configuration is built once even when threads race to the
    // first call, and is never destroyed.
    static FcConfig* const config = [] {
        FcConfig* built = FcConfigCreate();
        // A null file loads the system's default configuration; the rule is added after it, and
        // any failing step discards the whole configuration.
        if (!built || !FcConfigParseAndLoad(built, nullptr, FcTrue) ||
            !FcConfigParseAndLoadFromMemory(
                built, reinterpret_cast<const FcChar8*>(kRejectColourFonts), FcTrue) ||
            !FcConfigBuildFonts(built)) {
            if (built) {
                FcConfigDestroy(built);
            }
            return static_cast<FcConfig*>(nullptr);
        }
        return built;
    }();
    return config;
}

class ThreadContext {
public:
    ThreadContext() {
        fontMap_ = pango_cairo_font_map_new();
        // The configuration applies only when the map is fontconfig-based.
        if (FcConfig* config = pdfFontConfig(); config && PANGO_IS_FC_FONT_MAP(fontMap_)) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
        }
        context_ = pango_font_map_create_context(fontMap_);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        // At 72 dots per inch one point is one device unit, which description() relies on when it
        // sets an absolute size in points.
        pango_cairo_context_set_resolution(context_, 72);
        // Positions are not snapped to whole units, so fractional advances add up unchanged.
        pango_context_set_round_glyph_positions(context_, FALSE);
        pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);
    }
    // The context is released before the map it was created from.
    ~ThreadContext() {
        g_object_unref(context_);
        g_object_unref(fontMap_);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    PangoContext* context() const { return context_; }

private:
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
};
} // namespace

PangoContext* FontMap::context() {
    // Built on each thread's first call and destroyed at thread exit.
    thread_local ThreadContext context;
    return context.context();
}

PangoFontDescription* FontMap::description(const QFont& font) {
    PangoFontDescription* description = pango_font_description_new();
    const QByteArray family = font.family().toUtf8();
    pango_font_description_set_family(description, family.constData());
    pango_font_description_set_weight(description,
                                      font.bold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description,
                                     font.italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // pointSizeF() is not positive for a font sized in pixels; the pixel size is then taken as
    // points. Example: 12 pt becomes 12 × 1024 = 12288 Pango units.
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    // Page units are points, so the size in points is the size in device units.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    return description;
}

std::shared_ptr<PangoFont> FontMap::sharedFont(PangoFont* font) {
    thread_local std::unordered_map<PangoFont*, std::shared_ptr<PangoFont>> fonts;
    // operator[] inserts an empty pointer on a font's first call; one extra reference is then
    // taken and kept by the map until thread exit, so the address cannot pass to another font.
    auto& shared = fonts[font];
    if (!shared) {
        g_object_ref(font);
        shared = std::shared_ptr<PangoFont>(font, [](PangoFont* f) { g_object_unref(f); });
    }
    return shared;
}
