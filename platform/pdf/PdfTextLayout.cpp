/*
 * Lays out text for the page with QTextLayout, resolving fonts against a private device of one dot
 * per point so sizes come out in points. The constructor breaks the text into lines at a fixed
 * pitch and records each line's range, top and width. size and heightOfLines read those records,
 * and draw paints a chosen range of lines through a QPainter. sizeWithFont measures without
 * keeping the layout.
 */
#include "platform/pdf/PdfTextLayout.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {
// Fonts are resolved for the device a layout is made for; this one has the resolution of a PDF
// page (one dot per point), so text measured anywhere matches text drawn on a page.
class PointDevice final : public QPaintDevice {
public:
    // The device only supplies metrics; it has no engine to paint with.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return 612;
        case PdmHeight:
            return 792;
        case PdmWidthMM:
            return 216;
        case PdmHeightMM:
            return 279;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }
};

PointDevice& pointDevice() {
    static PointDevice device;
    return device;
}

QString normalisedLineBreaks(const QString& text) {
    QString result = text;
    // CRLF is replaced first so it becomes one break, not two; bare CRs then become newlines, and
    // all newlines become line separators, which break lines inside one paragraph.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(u'\r', u'\n');
    result.replace(u'\n', QChar::LineSeparator);
    return result;
}

Qt::Alignment qtAlignment(PdfTextAlignment alignment) {
    switch (alignment) {
    case PdfTextAlignment::Center:
        return Qt::AlignHCenter;
    case PdfTextAlignment::Right:
        return Qt::AlignRight;
    case PdfTextAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}
} // namespace

PdfTextLayout::PdfTextLayout(const QString& text, const QFont& font, qreal width,
                             PdfTextAlignment alignment)
    : text_(normalisedLineBreaks(text)),
      layout_(std::make_unique<QTextLayout>(text_, font, &pointDevice())) {
    // Empty text gets no lines, so its size is 0 by 0 and draw does nothing.
    if (text_.isEmpty()) {
        return;
    }
    QTextOption option(qtAlignment(alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    // The clone's own vertical metrics are far looser than the phone's Helvetica; lines are
    // pitched at 1.2 em with the baseline at 0.95 em, as the phone sets them.
    const qreal em = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const qreal pitch = 1.2 * em;
    const qreal baseline = 0.95 * em;
    layout_->beginLayout();
    qreal top = 0;
    for (;;) {
        QTextLine line = layout_->createLine();
        if (!line.isValid()) {
            break;
        }
        // Widths below 1 are raised to 1 so a zero or negative width still yields lines.
        line.setLineWidth(std::max<qreal>(width, 1));
        // Each baseline sits at top + 0.95 em: for a 10-point font lines are 12 apart and the
        // second line's baseline lies at 21.5.
        line.setPosition(QPointF(0, top + baseline - line.ascent()));
        lines_.push_back(
            Line{line.textStart(), line.textLength(), top, pitch, line.naturalTextWidth()});
        top += pitch;
    }
    layout_->endLayout();
}

PdfTextLayout::~PdfTextLayout() = default;

qreal PdfTextLayout::heightOfLines(std::size_t first, std::size_t count) const {
    qreal height = 0;
    // Lines past the end are skipped, so an oversized count sums only to the last line.
    for (std::size_t i = first; i < first + count && i < lines_.size(); ++i) {
        height += lines_[i].height;
    }
    return height;
}

QSizeF PdfTextLayout::size() const {
    qreal width = 0;
    for (const Line& line : lines_) {
        width = std::max(width, line.width);
    }
    // Both extents are rounded up to whole points.
    return QSizeF(std::ceil(width), std::ceil(heightOfLines(0, lines_.size())));
}

void PdfTextLayout::draw(QPainter& painter, const QPointF& topLeft, std::size_t first,
                         std::size_t count) const {
    if (first >= lines_.size()) {
        return;
    }
    // Lines are placed relative to line first's top, so that line lands at topLeft.
    const QPointF origin(topLeft.x(), topLeft.y() - lines_[first].top);
    for (std::size_t i = first; i < first + count && i < lines_.size(); ++i) {
        layout_->lineAt(static_cast<int>(i)).draw(&painter, origin);
    }
}

QSizeF PdfTextLayout::sizeWithFont(const QString& text, const QFont& font,
                                   const QSizeF& constrainedSize) {
    // The natural size is clipped to constrainedSize; the height limit does not stop lines being
    // laid out.
    const QSizeF size = PdfTextLayout(text, font, constrainedSize.width()).size();
    return QSizeF(std::min(size.width(), constrainedSize.width()),
                  std::min(size.height(), constrainedSize.height()));
}
