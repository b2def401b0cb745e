#include "platform/pdf/PdfContext.h"

#include "platform/foundation/UnfinishedFiles.h"
#include "platform/image/JpegHeader.h"
#include "platform/pdf/PdfArray.h"
#include "platform/pdf/PdfContentStream.h"
#include "platform/pdf/PdfDictionary.h"
#include "platform/pdf/PdfEmbeddedFont.h"
#include "platform/pdf/PdfGlyphRunWriter.h"
#include "platform/pdf/PdfObjectWriter.h"
#include "platform/text/GlyphRun.h"
#include "platform/text/TextLayout.h"

#include <QFile>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <pango/pango.h>
#include <pango/pangofc-font.h>
#include <unistd.h>

namespace {
QSizeF pageSizeFor(const QRectF& bounds) {
    return bounds.size().isEmpty() ? PdfContext::defaultPageBounds().size() : bounds.size();
}

int thousandths(qreal value) {
    return static_cast<int>(std::lround(std::clamp<qreal>(value, 0, 1) * 1000));
}

QByteArray objectName(char prefix, int number) {
    return QByteArray(1, prefix) + QByteArray::number(number);
}

// Pictures are smoothed when a viewer scales them, as pages have always shown them.
PdfDictionary pictureEntries(QSize size) {
    PdfDictionary entries;
    entries.name("Type", "XObject").name("Subtype", "Image").integer("BitsPerComponent", 8);
    entries.boolean("Interpolate", true).integer("Width", size.width());
    entries.integer("Height", size.height());
    return entries;
}
} // namespace

struct PdfContext::EndingFile {
    QString path;
    std::unique_ptr<QFile> file;
    std::unique_ptr<PdfObjectWriter> writer;
    PendingPage pending;
    int catalog = 0;
    int pageTree = 0;
    std::vector<int> pages;
    std::vector<std::unique_ptr<PdfEmbeddedFont>> fonts;
    // False for a file dropped unfinished: it is closed and removed instead of written.
    bool keep = true;

    // Writes the rest of the file, closes it and puts it in place under its name; gives why it
    // could not be written whole, or nothing.
    QString write();
};

PdfContext::PdfContext() = default;

PdfContext::~PdfContext() {
    end();
}

bool PdfContext::begin(const QString& path) {
    if (writer_) {
        end();
    }
    // The file is written under a temporary name and only appears under its own once whole.
    const int fd = UnfinishedFiles::create(path);
    auto file = std::make_unique<QFile>(UnfinishedFiles::temporaryPath(path));
    if (fd < 0 || !file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
            UnfinishedFiles::discard(path);
        }
        return false;
    }
    auto writer = std::make_unique<PdfObjectWriter>(file.get());
    if (!writer->begin()) {
        UnfinishedFiles::discard(path);
        return false;
    }
    file_ = std::move(file);
    writer_ = std::move(writer);
    content_ = std::make_unique<PdfContentStream>();
    runWriter_ = std::make_unique<PdfGlyphRunWriter>(*content_);
    catalog_ = writer_->reserve();
    pageTree_ = writer_->reserve();
    path_ = path;
    pageCount_ = 0;
    return true;
}

void PdfContext::beginPage(const QRectF& bounds) {
    if (!writer_) {
        return;
    }
    if (pageOpen_) {
        finishPage();
    }
    pageSize_ = pageSizeFor(bounds);
    pageOpen_ = true;
    ++pageCount_;
    fillColor_ = Qt::black;
    strokeColor_ = Qt::black;
    lineWidth_ = 1;
    pageFill_ = Qt::black;
    pageStroke_ = Qt::black;
    pageLineWidth_ = 1;
    pageFillAlpha_ = 1000;
    pageTranslucent_ = false;
    pageStrokeAlpha_ = 1000;
    textFont_ = nullptr;
    pageFonts_.clear();
    pagePictures_.clear();
    pageAlphaStates_.clear();
    // Page units run downwards from the top left corner; lines meet in mitres, end squared off.
    content_->clear();
    content_->integer(1).integer(0).integer(0).integer(-1).integer(0).number(pageSize_.height());
    content_->op("cm").integer(2).op("J\n");
}

// A finished page is deflated on another core while the next one is drawn. It reaches the file
// before anything else does, so the file is the same as if it had been written at once; only one
// page waits at a time.
void PdfContext::finishPage() {
    writePendingPage();
    pending_.contents = writer_->reserve();
    pending_.page = writer_->reserve();
    const QByteArray resources = pageResources();
    auto [known, isNew] = resourceObjects_.try_emplace(resources, 0);
    pending_.newResources.clear();
    if (isNew) {
        known->second = writer_->reserve();
        pending_.newResources = resources;
    }
    pending_.resources = known->second;
    pending_.size = pageSize_;
    pending_.translucent = pageTranslucent_;
    auto deflate = std::make_shared<std::packaged_task<QByteArray()>>(
        [content = content_->take()] { return PdfObjectWriter::deflated(content); });
    pending_.deflated = deflate->get_future();
    deflater_.post([deflate] { (*deflate)(); });
    pages_.push_back(pending_.page);
    pageOpen_ = false;
}

// Viewers look up every name of a page's resources for each page: a page that named every
// picture of the file would cost more to show the more pictures the file holds.
QByteArray PdfContext::pageResources() const {
    PdfDictionary resources;
    if (!pageFonts_.empty()) {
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
        for (const auto& [alpha, index] : alphaStates_) {
            if (std::find(pageAlphaStates_.begin(), pageAlphaStates_.end(), index) !=
                pageAlphaStates_.end()) {
                entries.dictionary(objectName('G', index),
                                   PdfDictionary()
                                       .number("ca", alpha.first / 1000.0)
                                       .number("CA", alpha.second / 1000.0));
            }
        }
        resources.dictionary("ExtGState", entries);
    }
    return resources.bytes();
}

void PdfContext::writePendingPage() {
    writePage(*writer_, pending_, pageTree_);
}

void PdfContext::writePage(PdfObjectWriter& writer, PendingPage& page, int pageTree) {
    if (!page.deflated.valid()) {
        return;
    }
    if (!page.newResources.isEmpty()) {
        writer.writeObject(page.resources, page.newResources);
    }
    writer.writeDeflatedStream(page.contents, PdfDictionary(), page.deflated.get());
    PdfDictionary entries;
    entries.name("Type", "Page").reference("Parent", pageTree);
    entries.array(
        "MediaBox",
        PdfArray().integer(0).integer(0).number(page.size.width()).number(page.size.height()));
    entries.reference("Resources", page.resources).reference("Contents", page.contents);
    if (page.translucent) {
        // Translucent parts blend in RGB, whatever the viewer's default.
        entries.dictionary(
            "Group",
            PdfDictionary().name("S", "Transparency").boolean("I", true).name("CS", "DeviceRGB"));
    }
    writer.writeObject(page.page, entries);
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
    if (!writer_) {
        return;
    }
    // A last page left empty stays in the file, as every begun page does.
    if (pageOpen_) {
        finishPage();
    }
    auto ending = std::make_shared<EndingFile>();
    ending->path = path_;
    ending->file = std::move(file_);
    ending->writer = std::move(writer_);
    ending->pending = std::exchange(pending_, PendingPage());
    ending->catalog = catalog_;
    ending->pageTree = pageTree_;
    ending->pages = std::exchange(pages_, {});
    ending->fonts = std::exchange(fonts_, {});
    ending->keep = keep;
    alphaStates_.clear();
    resourceObjects_.clear();
    runWriter_.reset();
    content_.reset();
    fontUses_.clear();
    fontsByFile_.clear();
    // Memory stays bounded: a file waits here until the one before it is written.
    finisher_.post([ending = std::move(ending), written = std::move(written)]() mutable {
        const QString error = ending->write();
        const QString path = ending->path;
        ending.reset();
        if (written) {
            written(path, error);
        }
    });
}

void PdfContext::waitForFiles() {
    finisher_.wait();
}

QString PdfContext::EndingFile::write() {
    if (!keep) {
        if (pending.deflated.valid()) {
            pending.deflated.wait();
        }
        file->close();
        UnfinishedFiles::discard(path);
        return QStringLiteral("it was dropped unfinished");
    }
    writePage(*writer, pending, pageTree);
    for (const auto& font : fonts) {
        font->write(*writer);
    }

    PdfArray kids;
    kids.reserve(static_cast<qsizetype>(pages.size()) * 10);
    for (const int page : pages) {
        kids.reference(page);
    }
    writer->writeObject(pageTree, PdfDictionary()
                                      .name("Type", "Pages")
                                      .array("Kids", kids)
                                      .integer("Count", static_cast<qint64>(pages.size())));
    writer->writeObject(catalog,
                        PdfDictionary().name("Type", "Catalog").reference("Pages", pageTree));
    // A full disk or a removed folder may only show when the last bytes leave the buffer.
    bool whole = writer->finish(catalog);
    whole = file->flush() && whole;
    QString error = whole ? QString() : file->errorString();
    file->close();
    if (error.isEmpty() && file->error() != QFileDevice::NoError) {
        error = file->errorString();
    }
    if (!error.isEmpty()) {
        UnfinishedFiles::discard(path);
    } else {
        UnfinishedFiles::complete(path, &error);
    }
    return error;
}

bool PdfContext::isOpen() const {
    return writer_ != nullptr;
}

bool PdfContext::hasPage() const {
    return pageOpen_;
}

int PdfContext::pageCount() const {
    return pageCount_;
}

QString PdfContext::path() const {
    return path_;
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

void PdfContext::writeColor(const QColor& color, const char* op) {
    content_->number(color.redF()).number(color.greenF()).number(color.blueF()).op(op);
}

void PdfContext::useAlpha(qreal fill, qreal stroke) {
    const int fillAlpha = fill < 0 ? pageFillAlpha_ : thousandths(fill);
    const int strokeAlpha = stroke < 0 ? pageStrokeAlpha_ : thousandths(stroke);
    if (fillAlpha == pageFillAlpha_ && strokeAlpha == pageStrokeAlpha_) {
        return;
    }
    pageTranslucent_ = pageTranslucent_ || fillAlpha < 1000 || strokeAlpha < 1000;
    const auto key = std::make_pair(fillAlpha, strokeAlpha);
    auto found = alphaStates_.find(key);
    if (found == alphaStates_.end()) {
        found = alphaStates_.emplace(key, static_cast<int>(alphaStates_.size()) + 1).first;
    }
    content_->op(('/' + objectName('G', found->second)).constData()).op("gs");
    if (std::find(pageAlphaStates_.begin(), pageAlphaStates_.end(), found->second) ==
        pageAlphaStates_.end()) {
        pageAlphaStates_.push_back(found->second);
    }
    pageFillAlpha_ = fillAlpha;
    pageStrokeAlpha_ = strokeAlpha;
}

void PdfContext::useFill() {
    const QColor opaque =
        QColor::fromRgbF(fillColor_.redF(), fillColor_.greenF(), fillColor_.blueF());
    if (opaque != pageFill_) {
        writeColor(opaque, "rg");
        pageFill_ = opaque;
    }
    useAlpha(fillColor_.alphaF(), -1);
}

void PdfContext::useStroke() {
    const QColor opaque =
        QColor::fromRgbF(strokeColor_.redF(), strokeColor_.greenF(), strokeColor_.blueF());
    if (opaque != pageStroke_) {
        writeColor(opaque, "RG");
        pageStroke_ = opaque;
    }
    useAlpha(-1, strokeColor_.alphaF());
}

void PdfContext::useLineWidth() {
    if (lineWidth_ != pageLineWidth_) {
        content_->number(lineWidth_).op("w");
        pageLineWidth_ = lineWidth_;
    }
}

void PdfContext::strokeRect(const QRectF& rect) {
    if (!pageOpen_) {
        return;
    }
    useStroke();
    useLineWidth();
    content_->number(rect.x()).number(rect.y()).number(rect.width()).number(rect.height());
    content_->op("re").op("S\n");
}

void PdfContext::fillRect(const QRectF& rect) {
    if (!pageOpen_) {
        return;
    }
    useFill();
    content_->number(rect.x()).number(rect.y()).number(rect.width()).number(rect.height());
    content_->op("re").op("f\n");
}

void PdfContext::fillAndStrokePath(const QPainterPath& path) {
    if (!pageOpen_) {
        return;
    }
    useFill();
    useStroke();
    useLineWidth();
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            content_->number(e.x).number(e.y).op("m");
            subpathStart = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            // A line back to where the subpath began closes it, so its corner is joined.
            if (QPointF(e.x, e.y) == subpathStart) {
                content_->op("h");
            } else {
                content_->number(e.x).number(e.y).op("l");
            }
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            content_->number(e.x).number(e.y).number(c2.x).number(c2.y).number(end.x).number(end.y);
            content_->op("c");
            i += 2;
        }
    }
    content_->op("B\n");
}

void PdfContext::drawText(const QString& text, const QRectF& rect, const QFont& font,
                          LineAlignment alignment) {
    if (!pageOpen_) {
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

const PdfContext::FontUse& PdfContext::fontFor(const std::shared_ptr<PangoFont>& font) {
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
    if (pattern && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        key = reinterpret_cast<const char*>(file) + (':' + QByteArray::number(index));
    }
    PdfEmbeddedFont*& embedded = fontsByFile_[key];
    if (!embedded) {
        const int number = writer_->reserve();
        fonts_.push_back(std::make_unique<PdfEmbeddedFont>(face, number, objectName('F', number)));
        embedded = fonts_.back().get();
    }
    PangoFontDescription* description = pango_font_describe_with_absolute_size(font.get());
    const qreal size =
        static_cast<qreal>(pango_font_description_get_size(description)) / PANGO_SCALE;
    pango_font_description_free(description);
    FontUse use{font, embedded, size};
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

void PdfContext::drawTextLayout(const TextLayout& layout, const QPointF& topLeft, std::size_t first,
                                std::size_t count) {
    if (!pageOpen_ || first >= layout.lines().size()) {
        return;
    }
    useFill();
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
            if (!begun) {
                content_->op("BT");
                begun = true;
            }
            // The font is part of the graphics state: it holds from one text object to the next.
            if (use.embedded != textFont_ || use.size != textSize_) {
                content_->op(('/' + use.embedded->name()).constData()).number(use.size).op("Tf");
                if (std::find(pageFonts_.begin(), pageFonts_.end(), use.embedded) ==
                    pageFonts_.end()) {
                    pageFonts_.push_back(use.embedded);
                }
                textFont_ = use.embedded;
                textSize_ = use.size;
            }
            // The text matrix turns glyphs upright on the downward page.
            content_->number(use.xx).number(-use.yx).number(use.xy).number(-use.yy);
            content_->number(x + run.x).number(y).op("Tm");
            runWriter_->write(run, *use.embedded, use.size);
        }
    }
    if (begun) {
        content_->op("ET\n");
    }
}

void PdfContext::placePicture(int object, const QRectF& rect) {
    pagePictures_.push_back(object);
    useAlpha(1, -1);
    content_->op("q").number(rect.width()).integer(0).integer(0).number(-rect.height());
    content_->number(rect.x()).number(rect.y() + rect.height()).op("cm");
    content_->op(('/' + objectName('I', object)).constData()).op("Do").op("Q\n");
}

void PdfContext::drawImage(const QImage& image, const QRectF& rect) {
    if (!pageOpen_ || image.isNull()) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    QByteArray colour(static_cast<qsizetype>(width) * height * 3, Qt::Uninitialized);
    QByteArray alpha;
    bool translucent = false;
    if (image.hasAlphaChannel()) {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        alpha = QByteArray(static_cast<qsizetype>(width) * height, Qt::Uninitialized);
        char* rgb = colour.data();
        char* a = alpha.data();
        for (int y = 0; y < height; ++y) {
            const uchar* line = rgba.constScanLine(y);
            for (int x = 0; x < width; ++x, line += 4) {
                *rgb++ = static_cast<char>(line[0]);
                *rgb++ = static_cast<char>(line[1]);
                *rgb++ = static_cast<char>(line[2]);
                *a++ = static_cast<char>(line[3]);
                translucent = translucent || line[3] != 255;
            }
        }
    } else {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        const auto rowBytes = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            std::memcpy(colour.data() + static_cast<std::ptrdiff_t>(y) * width * 3,
                        rgb.constScanLine(y), rowBytes);
        }
    }
    PdfDictionary entries = pictureEntries(image.size());
    writePendingPage();
    if (translucent) {
        pageTranslucent_ = true;
        const int maskObject = writer_->reserve();
        writer_->writeStream(maskObject,
                             pictureEntries(image.size()).name("ColorSpace", "DeviceGray"), alpha);
        entries.name("ColorSpace", "DeviceRGB").reference("SMask", maskObject);
    } else {
        entries.name("ColorSpace", "DeviceRGB");
    }
    const int object = writer_->reserve();
    writer_->writeStream(object, entries, colour);
    placePicture(object, rect);
}

bool PdfContext::drawJpegData(const QByteArray& jpeg, const QRectF& rect) {
    const JpegHeader header = JpegHeader::read(jpeg);
    if (!header.isValid()) {
        return false;
    }
    PdfDictionary entries = pictureEntries(header.size);
    switch (header.components) {
    case 1:
        entries.name("ColorSpace", "DeviceGray");
        break;
    case 3:
        entries.name("ColorSpace", "DeviceRGB");
        break;
    case 4:
        entries.name("ColorSpace", "DeviceCMYK");
        if (header.adobe) {
            entries.array("Decode", PdfArray()
                                        .integer(1)
                                        .integer(0)
                                        .integer(1)
                                        .integer(0)
                                        .integer(1)
                                        .integer(0)
                                        .integer(1)
                                        .integer(0));
        }
        break;
    default:
        return false;
    }
    writePendingPage();
    const int object = writer_->reserve();
    writer_->writeStream(object, entries, jpeg, "DCTDecode");
    placePicture(object, rect);
    return true;
}

void PdfContext::drawJpeg(const QByteArray& jpeg, const QImage& decoded, const QRectF& rect) {
    if (!pageOpen_ || decoded.isNull()) {
        return;
    }
    if (!drawJpegData(jpeg, rect)) {
        drawImage(decoded, rect);
    }
}

void PdfContext::drawJpeg(const QByteArray& jpeg, const QRectF& rect) {
    if (!pageOpen_ || jpeg.isEmpty()) {
        return;
    }
    if (!drawJpegData(jpeg, rect)) {
        drawImage(QImage::fromData(jpeg, "jpeg"), rect);
    }
}
