#include "platform/pdf/PdfContext.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfObjectWriter.h"

#include <QImage>
#include <future>

namespace {
QSizeF pageSizeFor(const QRectF& bounds) {
    return bounds.size().isEmpty() ? PdfContext::defaultPageBounds().size() : bounds.size();
}
} // namespace

PdfContext::PdfContext() = default;

PdfContext::~PdfContext() {
    end();
}

bool PdfContext::begin(const QString& path) {
    if (document_) {
        end();
    }
    std::unique_ptr<PdfDocument> document = PdfDocument::create(path);
    if (!document) {
        return false;
    }
    document_ = std::move(document);
    page_.startFile(*document_);
    path_ = path;
    pageCount_ = 0;
    return true;
}

void PdfContext::beginPage(const QRectF& bounds) {
    if (!document_) {
        return;
    }
    if (page_.isOpen()) {
        finishPage();
    }
    ++pageCount_;
    page_.begin(pageSizeFor(bounds));
}

// A finished page is deflated on another core while the next one is drawn. It reaches the file
// before anything else does, so the file is the same as if it had been written at once; only one
// page waits at a time.
void PdfContext::finishPage() {
    PdfPage::Finished page = page_.finish();
    auto deflate = std::make_shared<std::packaged_task<QByteArray()>>(
        [content = std::move(page.content)] { return PdfObjectWriter::deflated(content); });
    std::future<QByteArray> deflated = deflate->get_future();
    document_->addPage(page.size, page.translucent, page.resources, std::move(deflated));
    deflater_.post([deflate] { (*deflate)(); });
}

bool PdfContext::end() {
    bool whole = true;
    endInBackground([&whole](const QString&, const QString& error) { whole = error.isEmpty(); });
    waitForFiles();
    return whole;
}

// The fonts' subsets, the resources and the cross-reference table are written beside the
// drawing of the next file; everything of the file goes with it, and what stays here is only
// what this thread's fonts hold.
void PdfContext::endInBackground(FileWritten written) {
    finishFile(std::move(written), true);
}

void PdfContext::discard() {
    finishFile({}, false);
}

void PdfContext::finishFile(FileWritten written, bool keep) {
    if (!document_) {
        return;
    }
    // A last page left empty stays in the file, as every begun page does.
    if (page_.isOpen()) {
        finishPage();
    }
    page_.endFile();
    std::shared_ptr<PdfDocument> ending = std::move(document_);
    // Memory stays bounded: a file waits here until the one before it is written.
    finisher_.post([ending = std::move(ending), written = std::move(written), keep]() mutable {
        const QString error = keep ? ending->finish() : ending->drop();
        const QString path = ending->path();
        ending.reset();
        if (written) {
            written(path, error);
        }
    });
}

void PdfContext::waitForFiles() {
    finisher_.wait();
}

bool PdfContext::isOpen() const {
    return document_ != nullptr;
}

bool PdfContext::hasPage() const {
    return page_.isOpen();
}

int PdfContext::pageCount() const {
    return pageCount_;
}

QString PdfContext::path() const {
    return path_;
}

void PdfContext::setFillColor(const QColor& color) {
    page_.setFillColor(color);
}

void PdfContext::setStrokeColor(const QColor& color) {
    page_.setStrokeColor(color);
}

void PdfContext::setLineWidth(qreal width) {
    page_.setLineWidth(width);
}

void PdfContext::strokeRect(const QRectF& rect) {
    page_.strokeRect(rect);
}

void PdfContext::fillRect(const QRectF& rect) {
    page_.fillRect(rect);
}

void PdfContext::fillAndStrokePath(const QPainterPath& path) {
    page_.fillAndStrokePath(path);
}

void PdfContext::drawText(const QString& text, const QRectF& rect, const QFont& font,
                          LineAlignment alignment) {
    page_.drawText(text, rect, font, alignment);
}

void PdfContext::drawTextLayout(const TextLayout& layout, const QPointF& topLeft, std::size_t first,
                                std::size_t count) {
    page_.drawTextLayout(layout, topLeft, first, count);
}

void PdfContext::drawImage(const QImage& image, const QRectF& rect) {
    if (!page_.isOpen() || image.isNull()) {
        return;
    }
    bool translucent = false;
    const int object = document_->addImage(image, &translucent);
    page_.drawPicture(object, rect, translucent);
}

bool PdfContext::drawJpegData(const QByteArray& jpeg, const QRectF& rect) {
    const int object = document_->addJpeg(jpeg);
    if (object == 0) {
        return false;
    }
    page_.drawPicture(object, rect, false);
    return true;
}

void PdfContext::drawJpeg(const QByteArray& jpeg, const QImage& decoded, const QRectF& rect) {
    if (!page_.isOpen() || decoded.isNull()) {
        return;
    }
    if (!drawJpegData(jpeg, rect)) {
        drawImage(decoded, rect);
    }
}

void PdfContext::drawJpeg(const QByteArray& jpeg, const QRectF& rect) {
    if (!page_.isOpen() || jpeg.isEmpty()) {
        return;
    }
    if (!drawJpegData(jpeg, rect)) {
        drawImage(QImage::fromData(jpeg, "jpeg"), rect);
    }
}
