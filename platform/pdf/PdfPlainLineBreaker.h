#pragma once

#include "platform/pdf/PdfLaidOutLine.h"

#include <QByteArray>
#include <optional>
#include <vector>

using PangoAttrList = struct _PangoAttrList;
using PangoFontDescription = struct _PangoFontDescription;

// Lays out plain left-to-right text the way the calling thread's Pango layout would, without
// shaping it: in text whose characters each draw as one glyph of their font with an advance that
// does not depend on their neighbours (kerning and ligatures off, no marks, joiners or
// right-to-left text), glyph and advance are taken from a per-thread cache and the lines are
// broken by the layout's own rule over Pango's break opportunities. Gives nothing for text
// outside that subset, which then needs the full layout.
class PdfPlainLineBreaker {
public:
    PdfPlainLineBreaker() = delete;

    // `width` in Pango units; `features` are the font features the layout applies to all text.
    static std::optional<std::vector<PdfLaidOutLine>> layOut(const QByteArray& utf8,
                                                             const PangoFontDescription* font,
                                                             int width, PangoAttrList* features);
};
