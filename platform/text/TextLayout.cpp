#include "platform/text/TextLayout.h"

#include "platform/text/FontMap.h"
#include "platform/text/PlainLineBreaker.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>
#include <pango/pango.h>

namespace {
// Longer texts are laid out a window at a time: the line breaker's cost grows with the square of
// the text it is given, and a window's lines but its last are the lines of the whole text.
constexpr qsizetype kWindow = 4096;
constexpr char32_t kReplacementMark = 0xFFFD;

// Tab stops every 80 points, as the pages have always had them.
PangoTabArray* tabStops() {
    thread_local const std::unique_ptr<PangoTabArray, void (*)(PangoTabArray*)> tabs(
        [] {
            PangoTabArray* array = pango_tab_array_new(1, FALSE);
            pango_tab_array_set_tab(array, 0, PANGO_TAB_LEFT, 80 * PANGO_SCALE);
            return array;
        }(),
        pango_tab_array_free);
    return tabs.get();
}

// Pages have always set Latin text with the fonts' plain advances, no kerning and no optional
// ligatures; scripts whose shaping needs its features still get them.
PangoAttrList* plainLatinFeatures() {
    thread_local const std::unique_ptr<PangoAttrList, void (*)(PangoAttrList*)> list(
        [] {
            PangoAttrList* attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes,
                                   pango_attr_font_features_new("kern 0, liga 0, clig 0"));
            return attributes;
        }(),
        pango_attr_list_unref);
    return list.get();
}

QString normalisedLineBreaks(const QString& text) {
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

// A window must not end inside a character or between a character and what joins or modifies it.
bool startsCluster(const QString& text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isLowSurrogate() || c.category() == QChar::Mark_NonSpacing ||
        c.category() == QChar::Mark_SpacingCombining || c.category() == QChar::Mark_Enclosing) {
        return false;
    }
    const char16_t u = c.unicode();
    return u != 0x200D && !(u >= 0xFE00 && u <= 0xFE0F) && text.at(at - 1).unicode() != 0x200D;
}

// Invisible characters that belong to the character before them (joiners, variation selectors,
// tag characters). Shaping gives them no glyph; joined to their character's glyph, they are part
// of the text a reader copies from that glyph.
bool joinsPreviousCharacter(gunichar c) {
    return c == 0x200C || c == 0x200D || c == 0x00AD || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

bool allEmpty(const PangoGlyphString* glyphs, int from, int to) {
    for (int i = from; i <= to; ++i) {
        if (glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY) {
            return false;
        }
    }
    return true;
}

void joinIgnorables(PangoLayout* layout, const char* text) {
    for (GSList* l = pango_layout_get_lines(layout); l; l = l->next) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        for (GSList* r = line->runs; r; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            PangoGlyphString* glyphs = run->glyphs;
            int* clusters = glyphs->log_clusters;
            const int n = glyphs->num_glyphs;
            const bool rtl = run->item->analysis.level % 2 != 0;
            // Clusters in logical order: left to right, or right to left in a right-to-left run.
            int i = rtl ? n - 1 : 0;
            while (rtl ? i >= 0 : i < n) {
                int j = i;
                const int step = rtl ? -1 : 1;
                while (j + step >= 0 && j + step < n && clusters[j + step] == clusters[i]) {
                    j += step;
                }
                const int previous = i - step;
                const int low = std::min(i, j);
                const int high = std::max(i, j);
                if (previous >= 0 && previous < n && allEmpty(glyphs, low, high) &&
                    joinsPreviousCharacter(
                        g_utf8_get_char(text + run->item->offset + clusters[i]))) {
                    for (int k = low; k <= high; ++k) {
                        clusters[k] = clusters[previous];
                    }
                }
                i = j + step;
            }
        }
    }
}

QSet<char32_t> unknownCharacters(PangoLayout* layout) {
    QSet<char32_t> unknown;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
            const PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(r->data)->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                const PangoGlyph glyph = glyphs->glyphs[i].glyph;
                if (glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
                    unknown.insert(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
                }
            }
        }
    }
    return unknown;
}

QString withReplacementMarks(const QString& text, const QSet<char32_t>& unknown) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        }
        if (unknown.contains(c)) {
            result += QChar(static_cast<char16_t>(kReplacementMark));
        } else {
            result += text.at(i);
            if (pair) {
                result += text.at(i + 1);
            }
        }
        i += pair ? 1 : 0;
    }
    return result;
}

// Where a position in a window with replacement marks lies in the window as it was: a mark
// stands for one character, which may have taken two UTF-16 units.
qsizetype sourcePosition(const QString& original, const QString& marked, qsizetype at) {
    qsizetype from = 0;
    qsizetype to = 0;
    while (to < at && from < original.size()) {
        const bool pair = original.at(from).isHighSurrogate() && from + 1 < original.size() &&
                          original.at(from + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const bool isMark = marked.at(to).unicode() == kReplacementMark &&
                            original.at(from).unicode() != kReplacementMark;
        from += units;
        to += isMark ? 1 : units;
    }
    return from;
}

// UTF-16 positions of UTF-8 byte offsets, asked for in increasing order.
class Utf16Position {
public:
    explicit Utf16Position(const QByteArray& utf8) : utf8_(utf8) {}

    qsizetype at(int byte) {
        while (byte_ < byte && byte_ < utf8_.size()) {
            const auto lead = static_cast<unsigned char>(utf8_.at(byte_));
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            byte_ += length;
            units_ += length == 4 ? 2 : 1;
        }
        return units_;
    }

private:
    const QByteArray& utf8_;
    int byte_ = 0;
    qsizetype units_ = 0;
};

// The left and right edge of a line's drawn content from the point it is drawn at, trailing
// blanks left out (they end a left-to-right line on the right, a right-to-left one on the left).
// A line's logical extent runs from 0 to the sum of its glyphs' advances; summing them here spares
// asking the font for every glyph's ink.
std::pair<qreal, qreal> contentEdges(PangoLayoutLine* line, const char* text) {
    const char* begin = text + line->start_index;
    const char* lineEnd = begin + line->length;
    const char* end = lineEnd;
    while (end > begin) {
        const char* previous = g_utf8_prev_char(end);
        if (!g_unichar_isspace(g_utf8_get_char(previous))) {
            break;
        }
        end = previous;
    }
    const int blanksFrom = static_cast<int>(end - text);
    const int blanksTo = static_cast<int>(lineEnd - text);
    int width = 0;
    int blanks = 0;
    for (GSList* r = line->runs; r; r = r->next) {
        const auto* run = static_cast<PangoGlyphItem*>(r->data);
        const PangoGlyphString* glyphs = run->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const int advance = glyphs->glyphs[i].geometry.width;
            width += advance;
            const int at = run->item->offset + glyphs->log_clusters[i];
            if (at >= blanksFrom && at < blanksTo) {
                blanks += advance;
            }
        }
    }
    int left = 0;
    int right = width;
    if (line->resolved_dir == PANGO_DIRECTION_RTL) {
        left = std::min(right, left + blanks);
    } else {
        right = std::max(left, right - blanks);
    }
    return {static_cast<qreal>(left) / PANGO_SCALE, static_cast<qreal>(right) / PANGO_SCALE};
}

bool drawn(PangoGlyph glyph) {
    return glyph != PANGO_GLYPH_EMPTY && !(glyph & PANGO_GLYPH_UNKNOWN_FLAG);
}

// A shaped item as a glyph run placed x from the line's left edge. Glyphs that draw nothing
// (empty ones for tabs, line breaks and ignorables) are left out, their advance given to the
// glyph before them. Clusters are grouped as Pango's own glyph item iterator groups them.
GlyphRun glyphRun(const PangoGlyphItem* item, const char* text, int x) {
    const PangoGlyphString* glyphs = item->glyphs;
    const int n = glyphs->num_glyphs;
    GlyphRun run;
    run.font = FontMap::sharedFont(item->item->analysis.font);
    run.x = static_cast<qreal>(x) / PANGO_SCALE;
    run.rightToLeft = item->item->analysis.level % 2 != 0;
    run.text = QByteArray(text + item->item->offset, item->item->length);
    run.glyphs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        const qreal advance = static_cast<qreal>(info.geometry.width) / PANGO_SCALE;
        if (!drawn(info.glyph)) {
            (run.glyphs.empty() ? run.x : run.glyphs.back().advance) += advance;
            continue;
        }
        run.glyphs.push_back({info.glyph, advance,
                              static_cast<qreal>(info.geometry.x_offset) / PANGO_SCALE,
                              static_cast<qreal>(info.geometry.y_offset) / PANGO_SCALE});
    }
    const int* clusters = glyphs->log_clusters;
    auto drawnIn = [glyphs](int from, int to) {
        int count = 0;
        for (int i = from; i < to; ++i) {
            count += drawn(glyphs->glyphs[i].glyph) ? 1 : 0;
        }
        return count;
    };
    int previousEnd = 0;
    if (!run.rightToLeft) {
        for (int i = 0; i < n;) {
            int j = i + 1;
            while (j < n && clusters[j] <= clusters[i]) {
                ++j;
            }
            const int end = j < n ? clusters[j] : item->item->length;
            run.clusters.push_back({end - previousEnd, drawnIn(i, j)});
            previousEnd = end;
            i = j;
        }
    } else {
        for (int i = n - 1; i >= 0;) {
            int j = i - 1;
            while (j >= 0 && clusters[j] <= clusters[i]) {
                --j;
            }
            const int end = j >= 0 ? clusters[j] : item->item->length;
            run.clusters.push_back({end - previousEnd, drawnIn(j + 1, i + 1)});
            previousEnd = end;
            i = j;
        }
    }
    return run;
}

// A line's runs are placed left to right but written to the page in reading order, so a reader
// taking text in the order of the file gets a right-to-left line in its writer's order.
std::vector<GlyphRun> runsInReadingOrder(PangoLayoutLine* line, const char* text) {
    std::vector<std::pair<const PangoGlyphItem*, int>> placed;
    int x = 0;
    for (GSList* r = line->runs; r; r = r->next) {
        const auto* item = static_cast<const PangoGlyphItem*>(r->data);
        placed.emplace_back(item, x);
        x += pango_glyph_string_get_width(item->glyphs);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.first->item->offset < b.first->item->offset;
    });
    std::vector<GlyphRun> runs;
    runs.reserve(placed.size());
    for (const auto& [item, at] : placed) {
        runs.push_back(glyphRun(item, text, at));
    }
    return runs;
}
} // namespace

TextLayout::TextLayout(const QString& text, const QFont& font, qreal width, LineAlignment alignment,
                       bool plainTextShortcut, qreal heightLimit)
    : source_(normalisedLineBreaks(text)), text_(source_), width_(std::max<qreal>(width, 1)),
      alignment_(alignment), plainTextShortcut_(plainTextShortcut),
      font_(FontMap::description(font), pango_font_description_free) {
    // The clone's own vertical metrics are far looser than the phone's Helvetica; lines are
    // pitched at 1.2 em with the baseline at 0.95 em, as the phone sets them.
    const qreal em = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    pitch_ = 1.2 * em;
    baseline_ = 0.95 * em;
    layOutUntil(heightLimit);
}

TextLayout::~TextLayout() = default;

void TextLayout::layOutUntil(qreal heightLimit) {
    const std::size_t known = lines_.empty() ? 0 : lines_.size() - 1;
    while (sourceNext_ < source_.size() &&
           (lines_.empty() ||
            lines_.back().top + lines_.back().height - lines_.front().top <= heightLimit)) {
        next_ = layOutWindow(next_);
    }
    // A line ends where the next one starts; the last one held, where the next window starts.
    for (std::size_t i = known; i < lines_.size(); ++i) {
        const qsizetype end = i + 1 < lines_.size() ? lines_[i + 1].start : next_;
        lines_[i].length = end - lines_[i].start;
    }
}

void TextLayout::advance(std::size_t count, qreal heightLimit) {
    count = std::min(count, lines_.size());
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(count));
    placements_.erase(placements_.begin(),
                      placements_.begin() + static_cast<std::ptrdiff_t>(count));
    dropped_ += count;
    layOutUntil(heightLimit);
}

qsizetype TextLayout::layOutWindow(qsizetype start) {
    const qsizetype from = sourceNext_;
    const bool last = source_.size() - from <= kWindow;
    qsizetype to = source_.size();
    if (!last) {
        to = from + kWindow;
        for (int back = 0; back < 32 && !startsCluster(source_, to); ++back) {
            --to;
        }
    }
    const QString original = source_.mid(from, to - from);
    QString window = original;
    QByteArray utf8 = window.toUtf8();
    const int width = static_cast<int>(std::lround(width_ * PANGO_SCALE));
    std::optional<std::vector<LaidOutLine>> plain;
    if (plainTextShortcut_) {
        plain = PlainLineBreaker::layOut(utf8, font_.get(), width, plainLatinFeatures());
    }
    bool replaced = false;
    std::vector<LaidOutLine> laidOut =
        plain ? std::move(*plain) : shapedLines(window, utf8, replaced);
    if (replaced && !textBuilt_) {
        if (window.size() == original.size()) {
            text_.replace(start, window.size(), window);
        } else {
            // Changing the length in place would move the rest of the text for every window
            // that has such characters: from here on the text is put together window by window.
            text_.truncate(start);
            textBuilt_ = true;
        }
    }

    const std::size_t lineCount = laidOut.size();
    const std::size_t kept = last || lineCount <= 1 ? lineCount : lineCount - 1;
    Utf16Position position(utf8);
    for (std::size_t i = 0; i < kept; ++i) {
        LaidOutLine& line = laidOut[i];
        qreal x = -line.left;
        if (alignment_ == LineAlignment::Right) {
            x = width_ - line.right;
        } else if (alignment_ == LineAlignment::Center) {
            x = (width_ - line.left - line.right) / 2;
        }
        const qreal top = static_cast<qreal>(dropped_ + lines_.size()) * pitch_;
        lines_.push_back(
            Line{start + position.at(line.startIndex), 0, top, pitch_, line.right - line.left});
        placements_.push_back(Placement{std::move(line.runs), x});
    }
    // The next window starts with the line left out, laid out again with the text after it.
    const qsizetype used =
        kept == lineCount ? window.size() : position.at(laidOut[kept].startIndex);
    if (textBuilt_) {
        text_ += QStringView(window).left(used);
    }
    sourceNext_ = from + (replaced ? sourcePosition(original, window, used) : used);
    return start + used;
}

// The window shaped by Pango itself: any script, fallback fonts, and characters no font has
// replaced by the replacement mark (window and utf8 then change, and replaced is set).
std::vector<LaidOutLine> TextLayout::shapedLines(QString& window, QByteArray& utf8,
                                                 bool& replaced) {
    const std::unique_ptr<PangoLayout, void (*)(gpointer)> owner(
        pango_layout_new(FontMap::context()), g_object_unref);
    PangoLayout* layout = owner.get();
    pango_layout_set_font_description(layout, font_.get());
    pango_layout_set_width(layout, static_cast<int>(std::lround(width_ * PANGO_SCALE)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_tabs(layout, tabStops());
    pango_layout_set_attributes(layout, plainLatinFeatures());
    // Each paragraph takes its direction from its first letter, so the marks and digits around
    // right-to-left words stand where their writer put them; alignment stays as asked.
    pango_layout_set_auto_dir(layout, TRUE);
    pango_layout_set_text(layout, utf8.constData(), static_cast<int>(utf8.size()));
    if (pango_layout_get_unknown_glyphs_count(layout) > 0) {
        QString marked = withReplacementMarks(window, unknownCharacters(layout));
        if (marked != window) {
            replaced = true;
            window = std::move(marked);
            utf8 = window.toUtf8();
            pango_layout_set_text(layout, utf8.constData(), static_cast<int>(utf8.size()));
        }
    }
    joinIgnorables(layout, utf8.constData());

    std::vector<LaidOutLine> lines;
    const int lineCount = pango_layout_get_line_count(layout);
    lines.reserve(static_cast<std::size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        const auto [left, right] = contentEdges(line, utf8.constData());
        lines.push_back(LaidOutLine{line->start_index, runsInReadingOrder(line, utf8.constData()),
                                    left, right});
    }
    return lines;
}

qreal TextLayout::heightOfLines(std::size_t first, std::size_t count) const {
    qreal height = 0;
    for (std::size_t i = first; i < first + count && i < lines_.size(); ++i) {
        height += lines_[i].height;
    }
    return height;
}

QSizeF TextLayout::size() const {
    qreal width = 0;
    for (const Line& line : lines_) {
        width = std::max(width, line.width);
    }
    return QSizeF(std::ceil(width), std::ceil(heightOfLines(0, lines_.size())));
}

QSizeF TextLayout::sizeWithFont(const QString& text, const QFont& font,
                                const QSizeF& constrainedSize) {
    const QSizeF size = TextLayout(text, font, constrainedSize.width()).size();
    return QSizeF(std::min(size.width(), constrainedSize.width()),
                  std::min(size.height(), constrainedSize.height()));
}
