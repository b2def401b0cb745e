#include "platform/pdf/PdfGlyphRunWriter.h"

#include "platform/pdf/PdfContentStream.h"
#include "platform/pdf/PdfEmbeddedFont.h"
#include "platform/text/GlyphRun.h"

#include <algorithm>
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

// Characters that draw nothing of their own but change how the ones around them are drawn or
// read: they belong to the place they occur, never to a glyph's entry.
bool isInvisible(char32_t c) {
    return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// Common readers drop longer entries of a font's map back to text (UTF-16 units).
constexpr int kLongestEntry = 8;

int utf16Length(QByteArrayView utf8) {
    int units = 0;
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The text a glyph drawn for these characters stands for wherever it is drawn: the visible ones.
QByteArray visibleText(QByteArrayView text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (ascii) {
        return text.toByteArray();
    }
    QByteArray visible;
    const QByteArray bytes = QByteArray::fromRawData(text.data(), text.size());
    for (int at = 0; at < bytes.size();) {
        const int from = at;
        if (!isInvisible(nextCodePoint(bytes, at))) {
            visible.append(bytes.constData() + from, std::min<qsizetype>(at, bytes.size()) - from);
        }
    }
    return visible;
}

bool fitsEntry(QByteArrayView text) {
    return !text.isEmpty() && utf16Length(text) <= kLongestEntry;
}

// A joined lam-alef stands for its presentation form: readers that take a glyph's letters for
// drawn right to left would turn the two letters round, where one character stays as it is.
QByteArray entryFor(QByteArray text) {
    if (text.size() == 4 && text.startsWith("\xD9\x84") && text[2] == '\xD8') {
        static constexpr std::pair<char, const char*> kForms[] = {{'\xA2', "\xEF\xBB\xB5"},
                                                                  {'\xA3', "\xEF\xBB\xB7"},
                                                                  {'\xA5', "\xEF\xBB\xB9"},
                                                                  {'\xA7', "\xEF\xBB\xBB"}};
        for (const auto& [alef, form] : kForms) {
            if (text[3] == alef) {
                return QByteArray(form);
            }
        }
    }
    return text;
}
} // namespace

void PdfGlyphRunWriter::collectClusters(const GlyphRun& run) {
    clusters_.clear();
    const auto count = static_cast<int>(run.glyphs.size());
    int glyph = run.rightToLeft ? count : 0;
    int byte = 0;
    int pendingFrom = -1; // characters before the first glyph
    for (const GlyphRun::Cluster& c : run.clusters) {
        const int from = byte;
        byte += c.bytes;
        if (c.glyphs == 0) {
            // Line breaks and tabs draw nothing and belong to no glyph; the gap they leave
            // reads back as what it is. Other characters without a glyph (joiners, selectors)
            // belong to the place of the glyph before them.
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
        if (begin >= end) {
            continue;
        }
        // A mark that a font draws leftwards from the pen's place after its letter (Thai vowels
        // and tones) would read as a letter of its own after the next one: it reads with its
        // letter. Marks moved back over their letter read with it already.
        const bool trailingMark =
            !run.rightToLeft &&
            std::all_of(run.glyphs.begin() + begin, run.glyphs.begin() + end,
                        [](const GlyphRun::Glyph& g) { return g.advance == 0 && g.xOffset >= 0; });
        if (trailingMark && !clusters_.empty()) {
            ClusterSpan& before = clusters_.back();
            if (before.firstGlyph + before.glyphCount == begin &&
                before.textFrom + before.textLength == textFrom) {
                before.glyphCount += end - begin;
                before.textLength = byte - before.textFrom;
                continue;
            }
        }
        clusters_.push_back({begin, end - begin, textFrom, byte - textFrom});
    }
}

void PdfGlyphRunWriter::assignTexts(const ClusterSpan& cluster, const GlyphRun& run) {
    parts_.clear();
    for (int k = 0; k < cluster.glyphCount; ++k) {
        parts_.push_back({static_cast<std::size_t>(cluster.firstGlyph + k), QByteArray(), -1});
    }
    QByteArray leftOver;
    int leftOverOrder = -1;
    const int end = cluster.textFrom + cluster.textLength;
    for (int at = cluster.textFrom; at < end;) {
        const int from = at;
        const char32_t c = nextCodePoint(run.text, at);
        if (isInvisible(c)) {
            continue;
        }
        const unsigned int nominal = font_->nominalGlyph(c);
        auto own = std::find_if(parts_.begin(), parts_.end(), [&](const Part& part) {
            return part.order < 0 && nominal != 0 && placed_[part.glyph].glyph == nominal;
        });
        if (own != parts_.end()) {
            own->text = run.text.mid(from, at - from);
            own->order = from;
        } else {
            leftOver += run.text.mid(from, at - from);
            leftOverOrder = leftOverOrder < 0 ? from : leftOverOrder;
        }
    }
    const auto unassigned = std::count_if(parts_.begin(), parts_.end(),
                                          [](const Part& part) { return part.order < 0; });
    if (unassigned == 1 && !leftOver.isEmpty()) {
        Part& rest = *std::find_if(parts_.begin(), parts_.end(),
                                   [](const Part& part) { return part.order < 0; });
        rest.text = entryFor(leftOver);
        rest.order = leftOverOrder;
    }
    for (Part& part : parts_) {
        const unsigned int glyph = placed_[part.glyph].glyph;
        if (const QByteArray* known = font_->textOf(glyph)) {
            part.text = *known;
        } else if (fitsEntry(part.text)) {
            font_->standFor(glyph, part.text);
        } else {
            part.text.clear();
        }
    }
}

void PdfGlyphRunWriter::writeSingle(const ClusterSpan& cluster, const GlyphRun& run) {
    const auto index = static_cast<std::size_t>(cluster.firstGlyph);
    const unsigned int glyph = placed_[index].glyph;
    const QByteArrayView stands(run.text.constData() + cluster.textFrom, cluster.textLength);
    if (!font_->textOf(glyph)) {
        const QByteArray visible = entryFor(visibleText(stands));
        if (fitsEntry(visible)) {
            font_->standFor(glyph, visible);
        }
    }
    // A joined lam-alef's presentation form is those letters to every reader: nothing to mark.
    if (font_->readsAs(glyph, stands) ||
        (stands.size() == 4 && font_->readsAs(glyph, entryFor(stands.toByteArray())))) {
        show(placed_[index]);
    } else {
        showMarked({index}, stands);
    }
}

void PdfGlyphRunWriter::writeSeveral(const ClusterSpan& cluster, const GlyphRun& run) {
    assignTexts(cluster, run);
    // Glyphs that each stand for their own characters go in the characters' order, so readers
    // that read glyphs one by one read the letters in order too; unless that order goes back on
    // the page (a vowel drawn before its consonant): readers of the marked text take its place
    // from the first and last glyph, so those stay in drawing order.
    const bool ordered =
        std::all_of(parts_.begin(), parts_.end(), [](const Part& part) { return part.order >= 0; });
    if (ordered) {
        auto byCharacter = parts_;
        std::stable_sort(byCharacter.begin(), byCharacter.end(),
                         [](const Part& a, const Part& b) { return a.order < b.order; });
        const bool forwards = std::is_sorted(
            byCharacter.begin(), byCharacter.end(),
            [&](const Part& a, const Part& b) { return placed_[a.glyph].x < placed_[b.glyph].x; });
        if (forwards || run.rightToLeft) {
            parts_ = std::move(byCharacter);
        }
    }
    QByteArray read;
    // Readers that place letters by where they are drawn split or reorder glyphs that overlap,
    // go back or leave the baseline (marks, vowels drawn before their consonant); marked, the
    // cluster reads as one piece.
    bool sideBySide = true;
    qreal end = -1e9;
    order_.clear();
    for (const Part& part : parts_) {
        const Placed& placed = placed_[part.glyph];
        read += part.text;
        sideBySide = sideBySide && placed.rise == 0 && placed.advance > 0 && placed.x >= end - 0.01;
        end = placed.x + placed.advance;
        order_.push_back(part.glyph);
    }
    const QByteArrayView stands(run.text.constData() + cluster.textFrom, cluster.textLength);
    if (sideBySide && read == stands) {
        for (const std::size_t glyph : order_) {
            show(placed_[glyph]);
        }
    } else {
        showMarked(order_, stands);
    }
}

void PdfGlyphRunWriter::showMarked(const std::vector<std::size_t>& glyphs, QByteArrayView text) {
    closeArray();
    out_.op("/Span<</ActualText")
        .textString(QString::fromUtf8(text.data(), text.size()))
        .raw(">>BDC");
    for (const std::size_t glyph : glyphs) {
        show(placed_[glyph]);
    }
    closeArray();
    out_.op("EMC");
}

void PdfGlyphRunWriter::write(const GlyphRun& run, PdfEmbeddedFont& font, qreal size) {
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
        const GlyphRun::Glyph& g = run.glyphs[i];
        placed_[i] = {g.id, pen + g.xOffset, -g.yOffset, g.advance};
        pen += g.advance;
    }

    collectClusters(run);
    for (const ClusterSpan& cluster : clusters_) {
        if (cluster.glyphCount == 1) {
            writeSingle(cluster, run);
        } else {
            writeSeveral(cluster, run);
        }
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
