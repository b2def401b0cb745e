#include "platform/pdf/PdfContext.h"

#include "platform/pdf/PdfTextLayout.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace {
QPageLayout pageLayoutFor(const QRectF& bounds) {
    const QSizeF size =
        bounds.size().isEmpty() ? PdfContext::defaultPageBounds().size() : bounds.size();
    return QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}
} // namespace

PdfContext::PdfContext() = default;

PdfContext::~PdfContext() {
    end();
}

bool PdfContext::begin(const QString& path) {
    end();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file_ = std::move(file);
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    writer_->setResolution(72);
    writer_->setCreator(QString());
    writer_->setPageLayout(pageLayoutFor(defaultPageBounds()));
    path_ = path;
    pageCount_ = 0;
    return true;
}

void PdfContext::beginPage(const QRectF& bounds) {
    if (!writer_) {
        return;
    }
    writer_->setPageLayout(pageLayoutFor(bounds));
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get())) {
            painter_.reset();
            return;
        }
    } else if (!writer_->newPage()) {
        return;
    }
    ++pageCount_;
    resetGraphicsState();
}

void PdfContext::end() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    writer_.reset();
    if (file_) {
        file_->close();
        file_.reset();
    }
}

bool PdfContext::isOpen() const {
    return writer_ != nullptr;
}

bool PdfContext::hasPage() const {
    return painter_ != nullptr;
}

int PdfContext::pageCount() const {
    return pageCount_;
}

QString PdfContext::path() const {
    return path_;
}

void PdfContext::resetGraphicsState() {
    fillColor_ = Qt::black;
    strokeColor_ = Qt::black;
    lineWidth_ = 1;
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
}

void PdfContext::setFillColor(const QColor& color) {
    fillColor_ = color;
}

void PdfContext::setStrokeColor(const QColor& color) {
    strokeColor_ = color;
}

void PdfContext::setLineWidth(qreal width) {
    lineWidth_ = width;
}

void PdfContext::strokeRect(const QRectF& rect) {
    if (!painter_) {
        return;
    }
    painter_->setPen(QPen(strokeColor_, lineWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(rect);
}

void PdfContext::fillRect(const QRectF& rect) {
    if (painter_) {
        painter_->fillRect(rect, fillColor_);
    }
}

void PdfContext::fillAndStrokePath(const QPainterPath& path) {
    if (!painter_) {
        return;
    }
    painter_->setPen(QPen(strokeColor_, lineWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_->setBrush(fillColor_);
    painter_->drawPath(path);
}

void PdfContext::drawText(const QString& text, const QRectF& rect, const QFont& font,
                          PdfTextAlignment alignment) {
    if (!painter_) {
        return;
    }
    const PdfTextLayout layout(text, font, rect.width(), alignment);
    // Lines may overhang the box by a rounding error of the measured height.
    const qreal room = rect.height() + 0.5;
    std::size_t count = 0;
    while (count < layout.lines().size() &&
           layout.lines()[count].top + layout.lines()[count].height <= room) {
        ++count;
    }
    drawTextLayout(layout, rect.topLeft(), 0, count);
}

void PdfContext::drawTextLayout(const PdfTextLayout& layout, const QPointF& topLeft,
                                std::size_t first, std::size_t count) {
    if (!painter_) {
        return;
    }
    painter_->setPen(fillColor_);
    layout.draw(*painter_, topLeft, first, count);
}

void PdfContext::drawImage(const QImage& image, const QRectF& rect) {
    if (painter_ && !image.isNull()) {
        painter_->drawImage(rect, image);
    }
}
