#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

class PdfContentStream;
class PdfEmbeddedFont;
struct GlyphRun;

// Writes shaped runs as text show operators, with glyph positions carried in the operator's
// array. Glyphs are written in reading order, so a right-to-left run reads back in its writer's
// order. A glyph's entry in the font's map back to text holds wherever the glyph is drawn: its
// own character, or the visible letters it joins (a ligature, in reading order). Where a place
// needs more (characters without a glyph such as joiners, selectors and soft hyphens, a glyph
// drawn for another character, marks set off the baseline), that place alone is marked with the
// text it stands for, which readers copy in place of the glyphs' own.
class PdfGlyphRunWriter {
public:
    explicit PdfGlyphRunWriter(PdfContentStream& out) : out_(out) {}

    // Writes run in font at size; the text matrix is already at the run's first pen position.
    void write(const GlyphRun& run, PdfEmbeddedFont& font, qreal size);

private:
    struct Placed {
        unsigned int glyph = 0;
        qreal x = 0;    // from the run's origin, in points
        qreal rise = 0; // upwards
        qreal advance = 0;
    };
    // A cluster with the characters joined to it that have no glyph of their own: glyphs
    // [firstGlyph, firstGlyph + glyphCount) left to right, its UTF-8 bytes in the run's text.
    struct ClusterSpan {
        int firstGlyph = 0;
        int glyphCount = 0;
        int textFrom = 0;
        int textLength = 0;
    };
    // A glyph of a cluster of several: the text it stands for in the font's map back to text.
    struct Part {
        std::size_t glyph = 0; // into placed_
        QByteArray text;       // empty when it stands for nothing known
        int order = -1;        // the first of its characters in the run's text, -1 when none
    };

    void collectClusters(const GlyphRun& run);
    // Gives each glyph of the cluster its text: its own character where it is the character
    // map's glyph of one, the cluster's other visible characters where one glyph is left for
    // them. A glyph that already has a text keeps it.
    void assignTexts(const ClusterSpan& cluster, const GlyphRun& run);
    void writeSingle(const ClusterSpan& cluster, const GlyphRun& run);
    void writeSeveral(const ClusterSpan& cluster, const GlyphRun& run);
    // Shows the glyphs (indices into placed_) marked with the text a reader copies in place of
    // theirs.
    void showMarked(const std::vector<std::size_t>& glyphs, QByteArrayView text);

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
    std::vector<Part> parts_;
    std::vector<std::size_t> order_;
};
