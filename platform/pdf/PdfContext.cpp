#include "platform/pdf/PdfContext.h"

#include "platform/pdf/PdfTextLayout.h"

#include <QFile>
#include <QPainterPath>
#include <cairo-pdf.h>
#include <cstring>

namespace {
QSizeF pageSizeFor(const QRectF& bounds) {
    return bounds.size().isEmpty() ? PdfContext::defaultPageBounds().size() : bounds.size();
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    auto* file = static_cast<QFile*>(closure);
    const auto size = static_cast<qint64>(length);
    return file->write(reinterpret_cast<const char*>(data), size) == size
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

// A copy of the picture that the page may keep until the file is written.
cairo_surface_t* pictureSurface(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    const QImage converted =
        image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    cairo_surface_t* surface = cairo_image_surface_create(
        alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, converted.width(), converted.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto rowBytes = static_cast<std::size_t>(converted.width()) * 4;
    for (int y = 0; y < converted.height(); ++y) {
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, converted.constScanLine(y),
                    rowBytes);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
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
    const QSizeF size = defaultPageBounds().size();
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(writeToFile, file.get(), size.width(), size.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    file_ = std::move(file);
    surface_ = surface;
    path_ = path;
    pageCount_ = 0;
    return true;
}

void PdfContext::beginPage(const QRectF& bounds) {
    if (!surface_) {
        return;
    }
    if (cairo_) {
        cairo_show_page(cairo_);
    }
    const QSizeF size = pageSizeFor(bounds);
    cairo_pdf_surface_set_size(surface_, size.width(), size.height());
    if (!cairo_) {
        cairo_ = cairo_create(surface_);
    }
    ++pageCount_;
    resetGraphicsState();
}

void PdfContext::end() {
    if (cairo_) {
        // Shown here, a last page left empty stays in the file, as every begun page does.
        cairo_show_page(cairo_);
        cairo_destroy(cairo_);
        cairo_ = nullptr;
    }
    if (surface_) {
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    if (file_) {
        file_->close();
        file_.reset();
    }
}

bool PdfContext::isOpen() const {
    return surface_ != nullptr;
}

bool PdfContext::hasPage() const {
    return cairo_ != nullptr;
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
    cairo_set_line_join(cairo_, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_SQUARE);
}

void PdfContext::setSource(const QColor& color) {
    cairo_set_source_rgba(cairo_, color.redF(), color.greenF(), color.blueF(), color.alphaF());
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
    if (!cairo_) {
        return;
    }
    cairo_rectangle(cairo_, rect.x(), rect.y(), rect.width(), rect.height());
    setSource(strokeColor_);
    cairo_set_line_width(cairo_, lineWidth_);
    cairo_stroke(cairo_);
}

void PdfContext::fillRect(const QRectF& rect) {
    if (!cairo_) {
        return;
    }
    cairo_rectangle(cairo_, rect.x(), rect.y(), rect.width(), rect.height());
    setSource(fillColor_);
    cairo_fill(cairo_);
}

void PdfContext::fillAndStrokePath(const QPainterPath& path) {
    if (!cairo_) {
        return;
    }
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            cairo_move_to(cairo_, e.x, e.y);
            subpathStart = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            if (QPointF(e.x, e.y) == subpathStart) {
                cairo_close_path(cairo_);
            } else {
                cairo_line_to(cairo_, e.x, e.y);
            }
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            cairo_curve_to(cairo_, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        }
    }
    setSource(fillColor_);
    cairo_fill_preserve(cairo_);
    setSource(strokeColor_);
    cairo_set_line_width(cairo_, lineWidth_);
    cairo_stroke(cairo_);
}

void PdfContext::drawText(const QString& text, const QRectF& rect, const QFont& font,
                          PdfTextAlignment alignment) {
    if (!cairo_) {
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
    if (!cairo_) {
        return;
    }
    setSource(fillColor_);
    layout.draw(cairo_, topLeft, first, count);
}

void PdfContext::paintPicture(cairo_surface_t* picture, const QRectF& rect) {
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    cairo_save(cairo_);
    cairo_translate(cairo_, rect.x(), rect.y());
    cairo_scale(cairo_, rect.width() / width, rect.height() / height);
    cairo_set_source_surface(cairo_, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo_), CAIRO_FILTER_GOOD);
    cairo_paint(cairo_);
    cairo_restore(cairo_);
}

void PdfContext::drawImage(const QImage& image, const QRectF& rect) {
    if (!cairo_ || image.isNull()) {
        return;
    }
    if (cairo_surface_t* picture = pictureSurface(image)) {
        paintPicture(picture, rect);
        cairo_surface_destroy(picture);
    }
}

void PdfContext::drawJpeg(const QByteArray& jpeg, const QImage& decoded, const QRectF& rect) {
    if (!cairo_ || decoded.isNull()) {
        return;
    }
    cairo_surface_t* picture = pictureSurface(decoded);
    if (!picture) {
        return;
    }
    if (!jpeg.isEmpty()) {
        auto* data = new QByteArray(jpeg);
        cairo_surface_set_mime_data(
            picture, CAIRO_MIME_TYPE_JPEG,
            reinterpret_cast<const unsigned char*>(data->constData()),
            static_cast<unsigned long>(data->size()),
            [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, data);
    }
    paintPicture(picture, rect);
    cairo_surface_destroy(picture);
}
