#include "platform/pdf/PdfGlyphRunWriter.h"

#include "platform/pdf/PdfContentStream.h"
#include "platform/pdf/PdfEmbeddedFont.h"
#include "platform/pdf/PdfGlyphRun.h"

#include <cmath>

namespace {
// The code point starting at text[at]; at moves past it.
char32_t nextCodePoint(const QByteArray& text, int& at) {
    const auto lead = static_cast<unsigned char>(text.at(at));
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (int i = 1; i < length && at + i < text.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text.at(at + i)) & 0x3F);
    }
    at += length;
    return c;
}

bool isBlank(const QByteArray& text, int from, int length) {
    for (int at = from; at < from + length;) {
        const char32_t c = nextCodePoint(text, at);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != 0x2028 && c != 0x2029) {
            return false;
        }
    }
    return true;
}
} // namespace

void PdfGlyphRunWriter::collectClusters(const PdfGlyphRun& run) {
    clusters_.clear();
    const auto count = static_cast<int>(run.glyphs.size());
    int glyph = run.rightToLeft ? count : 0;
    int byte = 0;
    int pendingFrom = -1; // characters before the first glyph
    for (const PdfGlyphRun::Cluster& c : run.clusters) {
        const int from = byte;
        byte += c.bytes;
        if (c.glyphs == 0) {
            // Line breaks and tabs draw nothing and belong to no glyph; the gap they leave
            // reads back as what it is. Other characters without a glyph (joiners, selectors)
            // belong to the glyph before them.
            if (isBlank(run.text, from, c.bytes)) {
                continue;
            }
            if (clusters_.empty()) {
                pendingFrom = pendingFrom < 0 ? from : pendingFrom;
            } else if (clusters_.back().textFrom + clusters_.back().textLength == from) {
                clusters_.back().textLength += c.bytes;
            }
            continue;
        }
        const int first = run.rightToLeft ? glyph - c.glyphs : glyph;
        glyph = run.rightToLeft ? glyph - c.glyphs : glyph + c.glyphs;
        const int textFrom = pendingFrom >= 0 && clusters_.empty() ? pendingFrom : from;
        pendingFrom = -1;
        const int begin = std::max(0, first);
        const int end = std::min(count, first + c.glyphs);
        if (begin < end) {
            clusters_.push_back({begin, end - begin, textFrom, byte - textFrom});
        }
    }
}

bool PdfGlyphRunWriter::matchByCharacter(const ClusterSpan& cluster, const PdfGlyphRun& run) {
    matched_.clear();
    std::vector<bool> taken(static_cast<std::size_t>(cluster.glyphCount), false);
    int leadingFrom = -1;
    const int end = cluster.textFrom + cluster.textLength;
    for (int at = cluster.textFrom; at < end;) {
        const int from = at;
        const unsigned int nominal = font_->nominalGlyph(nextCodePoint(run.text, at));
        bool found = false;
        for (int k = 0; k < cluster.glyphCount && nominal != 0; ++k) {
            const auto glyph = static_cast<std::size_t>(cluster.firstGlyph + k);
            if (!taken[static_cast<std::size_t>(k)] && run.glyphs[glyph].id == nominal) {
                taken[static_cast<std::size_t>(k)] = true;
                const int textFrom = leadingFrom >= 0 ? leadingFrom : from;
                matched_.push_back({glyph, textFrom, at - textFrom, from, at - from});
                leadingFrom = -1;
                found = true;
                break;
            }
        }
        if (!found) {
            if (matched_.empty()) {
                leadingFrom = leadingFrom >= 0 ? leadingFrom : from;
            } else {
                matched_.back().textLength = at - matched_.back().textFrom;
            }
        }
    }
    return matched_.size() == static_cast<std::size_t>(cluster.glyphCount) && leadingFrom < 0;
}

void PdfGlyphRunWriter::write(const PdfGlyphRun& run, PdfEmbeddedFont& font, qreal size) {
    font_ = &font;
    size_ = size;
    position_ = 0;
    rise_ = 0;
    arrayOpen_ = false;
    codes_.clear();
    if (size <= 0) {
        return;
    }

    placed_.resize(run.glyphs.size());
    qreal pen = 0;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const PdfGlyphRun::Glyph& g = run.glyphs[i];
        placed_[i] = {g.id, pen + g.xOffset, -g.yOffset};
        pen += g.advance;
    }

    collectClusters(run);
    const char* text = run.text.constData();
    for (const ClusterSpan& cluster : clusters_) {
        if (cluster.glyphCount == 1) {
            const Placed& only = placed_[static_cast<std::size_t>(cluster.firstGlyph)];
            const QByteArrayView stands(text + cluster.textFrom, cluster.textLength);
            if (font.standFor(only.glyph, stands)) {
                show(only);
                continue;
            }
        } else if (matchByCharacter(cluster, run)) {
            bool fits = true;
            for (const Match& m : matched_) {
                fits = fits && font.canStandFor(placed_[m.glyph].glyph,
                                                QByteArrayView(text + m.textFrom, m.textLength));
            }
            if (fits) {
                for (const Match& m : matched_) {
                    font.standFor(placed_[m.glyph].glyph,
                                  QByteArrayView(text + m.textFrom, m.textLength));
                    show(placed_[m.glyph]);
                }
                continue;
            }
        }
        // The glyphs stand for other text elsewhere, or for the cluster only together. Readers
        // that skip the marked text read the glyphs: those that are a character's own glyph
        // and have no text yet stand for that character alone.
        if (cluster.glyphCount > 1) {
            for (const Match& m : matched_) {
                font.standFor(placed_[m.glyph].glyph,
                              QByteArrayView(text + m.characterFrom, m.characterLength));
            }
        }
        closeArray();
        out_.op("/Span<</ActualText")
            .textString(QString::fromUtf8(text + cluster.textFrom, cluster.textLength))
            .raw(">>BDC");
        for (int k = 0; k < cluster.glyphCount; ++k) {
            show(placed_[static_cast<std::size_t>(cluster.firstGlyph + k)]);
        }
        closeArray();
        out_.op("EMC");
    }
    closeArray();
    if (rise_ != 0) {
        out_.integer(0).op("Ts");
    }
}

void PdfGlyphRunWriter::show(const Placed& glyph) {
    if (glyph.rise != rise_) {
        closeArray();
        out_.number(glyph.rise).op("Ts");
        rise_ = glyph.rise;
    }
    openArray();
    // The array moves the pen in thousandths of the font size, left for positive numbers.
    const auto adjustment = std::llround((position_ - glyph.x) * 1000 / size_);
    if (adjustment != 0) {
        flushCodes();
        out_.integer(adjustment);
        position_ -= static_cast<qreal>(adjustment) * size_ / 1000;
    }
    codes_.push_back(static_cast<unsigned short>(glyph.glyph));
    position_ += font_->use(glyph.glyph) * size_ / 1000;
}

void PdfGlyphRunWriter::flushCodes() {
    if (!codes_.empty()) {
        out_.codes(codes_.data(), codes_.size());
        codes_.clear();
    }
}

void PdfGlyphRunWriter::openArray() {
    if (!arrayOpen_) {
        out_.raw('[');
        arrayOpen_ = true;
    }
}

void PdfGlyphRunWriter::closeArray() {
    if (arrayOpen_) {
        flushCodes();
        out_.raw("]TJ");
        arrayOpen_ = false;
    }
}
