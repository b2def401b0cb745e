#pragma once

#include <QtGlobal>
#include <vector>

class PdfContentStream;
class PdfEmbeddedFont;
struct PdfGlyphRun;

// Writes shaped runs as text show operators, with glyph positions carried in the operator's
// array. Glyphs are written in reading order, so a right-to-left run reads back in its writer's
// order; each glyph's text goes to the font's map back to text, and where a glyph cannot stand
// for the same text everywhere, the part of the run is marked with the text it stands for.
class PdfGlyphRunWriter {
public:
    explicit PdfGlyphRunWriter(PdfContentStream& out) : out_(out) {}

    // Writes run in font at size; the text matrix is already at the run's first pen position.
    void write(const PdfGlyphRun& run, PdfEmbeddedFont& font, qreal size);

private:
    struct Placed {
        unsigned int glyph = 0;
        qreal x = 0;    // from the run's origin, in points
        qreal rise = 0; // upwards
    };
    // A cluster with the characters joined to it that have no glyph of their own: glyphs
    // [firstGlyph, firstGlyph + glyphCount) left to right, its UTF-8 bytes in the run's text.
    struct ClusterSpan {
        int firstGlyph = 0;
        int glyphCount = 0;
        int textFrom = 0;
        int textLength = 0;
    };
    struct Match {
        std::size_t glyph = 0;
        int textFrom = 0; // the characters it stands for
        int textLength = 0;
        int characterFrom = 0; // the character it is the glyph of
        int characterLength = 0;
    };

    void collectClusters(const PdfGlyphRun& run);
    // Puts the cluster's glyphs in the order of its characters, each with the characters it
    // stands for, when every glyph is the character map's glyph of one of them (a letter and its
    // marks, a flag's two letters). False when they are not.
    bool matchByCharacter(const ClusterSpan& cluster, const PdfGlyphRun& run);

    void show(const Placed& glyph);
    void flushCodes();
    void openArray();
    void closeArray();

    PdfContentStream& out_;
    PdfEmbeddedFont* font_ = nullptr;
    qreal size_ = 0;
    qreal position_ = 0;
    qreal rise_ = 0;
    bool arrayOpen_ = false;
    std::vector<unsigned short> codes_;
    std::vector<Placed> placed_;
    std::vector<ClusterSpan> clusters_;
    std::vector<Match> matched_;
};
