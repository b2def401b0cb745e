#pragma once

#include <QFont>
#include <memory>

using PangoContext = struct _PangoContext;
using PangoFont = struct _PangoFont;
using PangoFontDescription = struct _PangoFontDescription;

// The fonts PDF text is laid out and drawn with: fontconfig's fonts, with fallback through every
// installed font for characters the chosen one lacks. Colour (bitmap) fonts are left out, since
// their glyphs reach a PDF as pictures that no reader can search or copy; emoji come from an
// outline font instead. Measuring is free of hinting, so a width is the same on every device.
class FontMap {
public:
    FontMap() = delete;

    // The calling thread's layout context (text layout objects are not shared between threads).
    static PangoContext* context();
    // A new description of the font at its point size; free with pango_font_description_free.
    static PangoFontDescription* description(const QFont& font);
    // A reference to one of the calling thread's fonts, one shared reference per font.
    static std::shared_ptr<PangoFont> sharedFont(PangoFont* font);
};
