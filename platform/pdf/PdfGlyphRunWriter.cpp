#include "platform/pdf/PdfGlyphRunWriter.h"

#include "platform/pdf/PdfContentStream.h"
#include "platform/pdf/PdfEmbeddedFont.h"
#include "platform/pdf/PdfGlyphRun.h"

#include <cmath>

namespace {
// A cluster and the characters joined to it that have no glyph of their own.
struct Cluster {
    std::vector<std::size_t> glyphs; // indices into the run's glyphs, left to right
    QString text;
};

std::vector<Cluster> clustersOf(const PdfGlyphRun& run) {
    std::vector<Cluster> clusters;
    const auto count = static_cast<int>(run.glyphs.size());
    int glyph = run.rightToLeft ? count : 0;
    int byte = 0;
    QString pending; // characters before the first glyph
    for (const PdfGlyphRun::Cluster& c : run.clusters) {
        const QString text = QString::fromUtf8(run.text.constData() + byte, c.bytes);
        byte += c.bytes;
        if (c.glyphs == 0) {
            if (clusters.empty()) {
                pending += text;
            } else {
                clusters.back().text += text;
            }
            continue;
        }
        Cluster cluster;
        cluster.text = pending + text;
        pending.clear();
        const int from = run.rightToLeft ? glyph - c.glyphs : glyph;
        for (int i = std::max(0, from); i < std::min(count, from + c.glyphs); ++i) {
            cluster.glyphs.push_back(static_cast<std::size_t>(i));
        }
        glyph = run.rightToLeft ? glyph - c.glyphs : glyph + c.glyphs;
        clusters.push_back(std::move(cluster));
    }
    if (!pending.isEmpty() && !clusters.empty()) {
        clusters.back().text += pending;
    }
    return clusters;
}

// The cluster's glyphs in the order of its characters, each with the characters it stands for,
// when every glyph is the character map's glyph of one of them (a letter and its marks, a flag's
// two letters); empty otherwise.
std::vector<std::pair<std::size_t, QString>>
glyphsByCharacter(const Cluster& cluster, const PdfGlyphRun& run, const PdfEmbeddedFont& font) {
    std::vector<std::pair<std::size_t, QString>> result;
    std::vector<bool> taken(cluster.glyphs.size(), false);
    QString leading;
    const QString& text = cluster.text;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const char32_t c =
            pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QString character = text.mid(i, pair ? 2 : 1);
        i += pair ? 2 : 1;
        const unsigned int nominal = font.nominalGlyph(c);
        bool matched = false;
        for (std::size_t k = 0; k < cluster.glyphs.size() && nominal != 0; ++k) {
            if (!taken[k] && run.glyphs[cluster.glyphs[k]].id == nominal) {
                taken[k] = true;
                result.emplace_back(cluster.glyphs[k], leading + character);
                leading.clear();
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (result.empty()) {
                leading += character;
            } else {
                result.back().second += character;
            }
        }
    }
    if (result.size() != cluster.glyphs.size() || !leading.isEmpty()) {
        return {};
    }
    return result;
}
} // namespace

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

    std::vector<Placed> placed(run.glyphs.size());
    qreal pen = 0;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const PdfGlyphRun::Glyph& g = run.glyphs[i];
        placed[i] = {g.id, pen + g.xOffset, -g.yOffset};
        pen += g.advance;
    }

    for (const Cluster& cluster : clustersOf(run)) {
        if (cluster.glyphs.size() == 1) {
            const std::size_t only = cluster.glyphs.front();
            if (font.canStandFor(placed[only].glyph, cluster.text)) {
                font.standFor(placed[only].glyph, cluster.text);
                show(placed[only]);
                continue;
            }
        } else {
            const auto byCharacter = glyphsByCharacter(cluster, run, font);
            bool fits = !byCharacter.empty();
            for (const auto& [index, text] : byCharacter) {
                fits = fits && font.canStandFor(placed[index].glyph, text);
            }
            if (fits) {
                for (const auto& [index, text] : byCharacter) {
                    font.standFor(placed[index].glyph, text);
                    show(placed[index]);
                }
                continue;
            }
        }
        // The glyphs stand for other text elsewhere, or for the cluster only together.
        closeArray();
        out_.op("/Span<</ActualText").textString(cluster.text).raw(">>BDC");
        for (const std::size_t index : cluster.glyphs) {
            show(placed[index]);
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
    font_->markUsed(glyph.glyph);
    position_ += font_->width(glyph.glyph) * size_ / 1000;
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
