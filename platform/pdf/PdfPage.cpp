/*
 * Writes a PDF file's pages one at a time as content-stream operators. It keeps both the colours
 * and line width the caller asks for and those the operators have already set, so only changes are
 * written. startFile must come before begin, and begin before any drawing; each drawing call
 * returns at once while no page is open. Fonts met while drawing text are resolved once per file
 * and reused across pages, while each page collects the fonts, pictures and alpha states it used
 * so finish can name just those in its resources.
 */
#include "platform/pdf/PdfPage.h"

#include "platform/pdf/PdfDictionary.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEmbeddedFont.h"
#include "platform/text/GlyphRun.h"
#include "platform/text/TextLayout.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <pango/pango.h>
#include <pango/pangofc-font.h>

namespace {
// Turns an opacity into whole thousandths so equal alphas compare exactly: 0.5 gives 500, and
// values outside 0..1 are clamped first, so 1.7 gives 1000.
int thousandths(qreal value) {
    return static_cast<int>(std::lround(std::clamp<qreal>(value, 0, 1) * 1000));
}

// Builds resource names such as G3 or I12 from a prefix and a number.
QByteArray objectName(char prefix, int number) {
    return QByteArray(1, prefix) + QByteArray::number(number);
}
} // namespace

PdfPage::PdfPage() = default;

PdfPage::~PdfPage() = default;

void PdfPage::startFile(PdfDocument& document) {
    document_ = &document;
}

void PdfPage::endFile() {
    open_ = false;
    document_ = nullptr;
    // Clearing fontUses_ releases the Pango fonts each FontUse holds, so a later file resolves its
    // fonts afresh.
    fontUses_.clear();
    textFont_ = nullptr;
    content_ = PdfContentStream();
}

void PdfPage::begin(const QSizeF& size) {
    // Without a file there is nowhere to register fonts or alpha states, so no page opens and
    // later drawing calls do nothing.
    if (!document_) {
        return;
    }
    size_ = size;
    open_ = true;
    // The wanted and the written state both restart at black, width 1 and full opacity, the state
    // a PDF page starts in, so a first black fill writes no colour operator.
    fillColor_ = Qt::black;
    strokeColor_ = Qt::black;
    lineWidth_ = 1;
    pageFill_ = Qt::black;
    pageStroke_ = Qt::black;
    pageLineWidth_ = 1;
    pageFillAlpha_ = 1000;
    pageTranslucent_ = false;
    pageStrokeAlpha_ = 1000;
    // A new content stream has no font set, so the first text on the page must write Tf again.
    textFont_ = nullptr;
    pageFonts_.clear();
    pagePictures_.clear();
    pageAlphaStates_.clear();
    // Page units run downwards from the top left corner; lines meet in mitres, end squared off.
    content_.clear();
    // The matrix 1 0 0 -1 0 h flips the y axis: with a height of 100, page point (10, 20) lands at
    // PDF (10, 80).
    content_.integer(1).integer(0).integer(0).integer(-1).integer(0).number(size_.height());
    content_.op("cm").integer(2).op("J\n");
}

PdfPage::Finished PdfPage::finish() {
    open_ = false;
    // pageTranslucent_ reports whether any fill, stroke or picture on the page was less than
    // opaque.
    return Finished{content_.take(), resources(), size_, pageTranslucent_};
}

// Viewers look up every name of a page's resources for each page: a page that named every
// picture of the file would cost more to show the more pictures the file holds.
QByteArray PdfPage::resources() const {
    PdfDictionary resources;
    if (!pageFonts_.empty()) {
        // Fonts are sorted by object number on a copy, so the dictionary does not depend on the
        // order text was drawn in.
        std::vector<const PdfEmbeddedFont*> fonts = pageFonts_;
        std::sort(fonts.begin(), fonts.end(),
                  [](const auto* a, const auto* b) { return a->number() < b->number(); });
        PdfDictionary entries;
        for (const PdfEmbeddedFont* font : fonts) {
            entries.reference(font->name(), font->number());
        }
        resources.dictionary("Font", entries);
    }
    if (!pagePictures_.empty()) {
        PdfDictionary entries;
        for (const int picture : pagePictures_) {
            entries.reference(objectName('I', picture), picture);
        }
        resources.dictionary("XObject", entries);
    }
    if (!pageAlphaStates_.empty()) {
        PdfDictionary entries;
        // The map is ordered by its (fill, stroke) key; each state writes its alphas back as
        // fractions, 500 becoming 0.5.
        for (const auto& [alpha, index] : pageAlphaStates_) {
            entries.dictionary(objectName('G', index), PdfDictionary()
                                                           .number("ca", alpha.first / 1000.0)
                                                           .number("CA", alpha.second / 1000.0));
        }
        resources.dictionary("ExtGState", entries);
    }
    return resources.bytes();
}

// Writes three RGB components from 0 to 1, then the operator: rg for fill, RG for stroke.
void PdfPage::writeColor(const QColor& color, const char* op) {
    content_.number(color.redF()).number(color.greenF()).number(color.blueF()).op(op);
}

void PdfPage::useAlpha(qreal fill, qreal stroke) {
    // A negative argument keeps that side's current alpha, so useFill and useStroke each change
    // only their own side. Example: fill 0.5 with stroke -1 on a fresh page gives (500, 1000).
    const int fillAlpha = fill < 0 ? pageFillAlpha_ : thousandths(fill);
    const int strokeAlpha = stroke < 0 ? pageStrokeAlpha_ : thousandths(stroke);
    // Nothing is written when neither alpha changes. Once an alpha below 1000 is used the page
    // stays marked translucent, even after returning to opaque.
    if (fillAlpha == pageFillAlpha_ && strokeAlpha == pageStrokeAlpha_) {
        return;
    }
    pageTranslucent_ = pageTranslucent_ || fillAlpha < 1000 || strokeAlpha < 1000;
    // The document gives one index per pair, shared across pages; emplace keeps the existing entry
    // when the pair recurs on this page.
    const int index = document_->alphaState(fillAlpha, strokeAlpha);
    content_.op(('/' + objectName('G', index)).constData()).op("gs");
    pageAlphaStates_.emplace(std::make_pair(fillAlpha, strokeAlpha), index);
    pageFillAlpha_ = fillAlpha;
    pageStrokeAlpha_ = strokeAlpha;
}

void PdfPage::useFill() {
    // Alpha is stripped before comparing, so a colour differing only in opacity writes no new rg;
    // opacity goes through useAlpha as a graphics state.
    const QColor opaque =
        QColor::fromRgbF(fillColor_.redF(), fillColor_.greenF(), fillColor_.blueF());
    if (opaque != pageFill_) {
        writeColor(opaque, "rg");
        pageFill_ = opaque;
    }
    useAlpha(fillColor_.alphaF(), -1);
}

void PdfPage::useStroke() {
    const QColor opaque =
        QColor::fromRgbF(strokeColor_.redF(), strokeColor_.greenF(), strokeColor_.blueF());
    if (opaque != pageStroke_) {
        writeColor(opaque, "RG");
        pageStroke_ = opaque;
    }
    useAlpha(-1, strokeColor_.alphaF());
}

void PdfPage::useLineWidth() {
    if (lineWidth_ != pageLineWidth_) {
        content_.number(lineWidth_).op("w");
        pageLineWidth_ = lineWidth_;
    }
}

void PdfPage::strokeRect(const QRectF& rect) {
    if (!open_) {
        return;
    }
    useStroke();
    useLineWidth();
    content_.number(rect.x()).number(rect.y()).number(rect.width()).number(rect.height());
    content_.op("re").op("S\n");
}

void PdfPage::fillRect(const QRectF& rect) {
    if (!open_) {
        return;
    }
    useFill();
    content_.number(rect.x()).number(rect.y()).number(rect.width()).number(rect.height());
    content_.op("re").op("f\n");
}

void PdfPage::fillAndStrokePath(const QPainterPath& path) {
    if (!open_) {
        return;
    }
    useFill();
    useStroke();
    useLineWidth();
    // subpathStart remembers each moveTo so a later lineTo back to it can be written as h.
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            content_.number(e.x).number(e.y).op("m");
            subpathStart = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            // A line back to where the subpath began closes it, so its corner is joined.
            if (QPointF(e.x, e.y) == subpathStart) {
                content_.op("h");
            } else {
                content_.number(e.x).number(e.y).op("l");
            }
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // A curve element is followed by two data elements, the second control point and the
            // end point, consumed here; a curve without both is dropped.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            content_.number(e.x).number(e.y).number(c2.x).number(c2.y).number(end.x).number(end.y);
            content_.op("c");
            i += 2;
        }
    }
    // B fills with the nonzero rule and then strokes the same path, which is why fill, stroke and
    // width were all set above.
    content_.op("B\n");
}

void PdfPage::drawText(const QString& text, const QRectF& rect, const QFont& font,
                       LineAlignment alignment) {
    if (!open_) {
        return;
    }
    // Lines may overhang the box by a rounding error of the measured height.
    const qreal room = rect.height() + 0.5;
    const TextLayout layout(text, font, rect.width(), alignment, true, room);
    std::size_t count = 0;
    while (count < layout.lines().size() &&
           layout.lines()[count].top + layout.lines()[count].height <= room) {
        ++count;
    }
    drawTextLayout(layout, rect.topLeft(), 0, count);
}

const PdfPage::FontUse& PdfPage::fontFor(const std::shared_ptr<PangoFont>& font) {
    // Each Pango font is resolved once per file; the returned reference stays valid as fonts are
    // added, since unordered_map elements do not move on rehash, until endFile clears the map.
    const auto found = fontUses_.find(font.get());
    if (found != fontUses_.end()) {
        return found->second;
    }
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font.get()));
    FcPattern* pattern = PANGO_IS_FC_FONT(font.get())
                             ? pango_fc_font_get_pattern(PANGO_FC_FONT(font.get()))
                             : nullptr;
    // A face is known by its file and index: fonts of other threads' font maps share the entry.
    QByteArray key = QByteArray::number(reinterpret_cast<quintptr>(face), 16);
    FcChar8* file = nullptr;
    int index = 0;
    // Only a fontconfig font with a file gets the file-and-index key; otherwise the key stays the
    // face pointer in hex, so such a face is shared only by fonts that give back the same face.
    if (pattern && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        key = reinterpret_cast<const char*>(file) + (':' + QByteArray::number(index));
    }
    PdfEmbeddedFont& embedded = document_->font(face, key);
    PangoFontDescription* description = pango_font_describe_with_absolute_size(font.get());
    // The absolute size is in Pango units; dividing by PANGO_SCALE gives points, 12288 becoming
    // 12.
    const qreal size =
        static_cast<qreal>(pango_font_description_get_size(description)) / PANGO_SCALE;
    pango_font_description_free(description);
    // The matrix stays the identity from FontUse's defaults unless fontconfig reports one.
    FontUse use{font, &embedded, size};
    // Fontconfig slants an upright face for an italic style it lacks; the page slants it alike.
    FcMatrix* matrix = nullptr;
    if (pattern && FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix) {
        use.xx = matrix->xx;
        use.yx = matrix->yx;
        use.xy = matrix->xy;
        use.yy = matrix->yy;
    }
    return fontUses_.emplace(font.get(), use).first->second;
}

void PdfPage::drawTextLayout(const TextLayout& layout, const QPointF& topLeft, std::size_t first,
                             std::size_t count) {
    if (!open_ || first >= layout.lines().size()) {
        return;
    }
    useFill();
    // originY shifts the layout so line first starts at topLeft.y, whatever its top within the
    // whole layout.
    const qreal originY = topLeft.y() - layout.lines()[first].top;
    bool begun = false;
    for (std::size_t i = first; i < first + count && i < layout.lines().size(); ++i) {
        const qreal x = topLeft.x() + layout.lineX(i);
        const qreal y = originY + layout.lines()[i].top + layout.baseline();
        for (const GlyphRun& run : layout.runs(i)) {
            if (run.glyphs.empty() || !run.font) {
                continue;
            }
            const FontUse& use = fontFor(run.font);
            // BT is written only once a run has glyphs and a font, so a range with nothing to draw
            // leaves no empty text object.
            if (!begun) {
                content_.op("BT");
                begun = true;
            }
            // The font is part of the graphics state: it holds from one text object to the next.
            if (use.embedded != textFont_ || use.size != textSize_) {
                content_.op(('/' + use.embedded->name()).constData()).number(use.size).op("Tf");
                if (std::find(pageFonts_.begin(), pageFonts_.end(), use.embedded) ==
                    pageFonts_.end()) {
                    pageFonts_.push_back(use.embedded);
                }
                textFont_ = use.embedded;
                textSize_ = use.size;
            }
            // The text matrix turns glyphs upright on the downward page.
            content_.number(use.xx).number(-use.yx).number(use.xy).number(-use.yy);
            // With the identity font matrix this writes 1 0 0 -1 x y Tm, undoing the page's y flip
            // for the glyphs alone.
            content_.number(x + run.x).number(y).op("Tm");
            runWriter_.write(run, *use.embedded, use.size);
        }
    }
    if (begun) {
        content_.op("ET\n");
    }
}

void PdfPage::drawPicture(int object, const QRectF& rect, bool translucent) {
    if (!open_) {
        return;
    }
    pageTranslucent_ = pageTranslucent_ || translucent;
    pagePictures_.push_back(object);
    // The fill alpha returns to opaque so a translucent fill colour does not fade the picture,
    // which is painted with the fill alpha.
    useAlpha(1, -1);
    // The cm maps the picture's unit square into rect with its top at rect's top: unit point (u,
    // v) lands at (x + w·u, y + h − h·v) in page units; q and Q keep that matrix from reaching
    // later drawing.
    content_.op("q").number(rect.width()).integer(0).integer(0).number(-rect.height());
    content_.number(rect.x()).number(rect.y() + rect.height()).op("cm");
    content_.op(('/' + objectName('I', object)).constData()).op("Do").op("Q\n");
}
