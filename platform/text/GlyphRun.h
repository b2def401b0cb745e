#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <vector>

using PangoFont = struct _PangoFont;

// One shaped run of a laid-out line, in one font and one direction: what a page writes as one
// text show operator. Positions are PDF points; y grows downwards, as on the page.
struct GlyphRun {
    struct Glyph {
        unsigned int id = 0; // glyph index in the font's own numbering
        qreal advance = 0;   // pen movement after the glyph
        qreal xOffset = 0;   // from the pen position
        qreal yOffset = 0;   // from the baseline, downwards
    };
    // A cluster: characters and the glyphs drawn for them, the smallest unit that reads back.
    struct Cluster {
        int bytes = 0;  // UTF-8 bytes of text
        int glyphs = 0; // glyphs in glyphs[], 0 for characters drawn by the previous cluster
    };

    // The font the glyph ids belong to, at its size (a reference held for the run's life).
    std::shared_ptr<PangoFont> font;
    qreal x = 0; // of the first glyph's pen position, from the line's left edge
    // In drawing order, left to right.
    std::vector<Glyph> glyphs;
    // The characters the run stands for, in logical (reading) order.
    QByteArray text;
    // In logical order: they cover text in order and glyphs left to right, or right to left
    // when rightToLeft is set.
    std::vector<Cluster> clusters;
    bool rightToLeft = false;
};
