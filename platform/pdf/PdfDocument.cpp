/*
 * Writes a PDF file object by object through a PdfObjectWriter, into a file that stays under a
 * temporary name until finish() puts it in place. A page added is held back. Its objects are
 * written only when the next object must be, by writePendingPage(), which each writing method
 * calls first, so its contents can still be deflating while the next page is drawn. Pictures are
 * written at once. Fonts are only numbered until finish() writes them, and alpha states are only
 * numbered here.
 */
#include "platform/pdf/PdfDocument.h"

#include "platform/foundation/UnfinishedFiles.h"
#include "platform/image/JpegHeader.h"
#include "platform/pdf/PdfArray.h"
#include "platform/pdf/PdfDictionary.h"
#include "platform/pdf/PdfEmbeddedFont.h"
#include "platform/pdf/PdfObjectWriter.h"

#include <QFile>
#include <QImage>
#include <cstring>
#include <unistd.h>

namespace {
// Pictures are smoothed when a viewer scales them, as pages have always shown them.
PdfDictionary pictureEntries(QSize size) {
    PdfDictionary entries;
    entries.name("Type", "XObject").name("Subtype", "Image").integer("BitsPerComponent", 8);
    entries.boolean("Interpolate", true).integer("Width", size.width());
    entries.integer("Height", size.height());
    return entries;
}
} // namespace

std::unique_ptr<PdfDocument> PdfDocument::create(const QString& path) {
    // The file is written under a temporary name and only appears under its own once whole.
    const int fd = UnfinishedFiles::create(path);
    auto file = std::make_unique<QFile>(UnfinishedFiles::temporaryPath(path));
    // When the open fails, the descriptor is closed here and the temporary file removed; when
    // creation itself failed there is nothing to undo.
    if (fd < 0 || !file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
            UnfinishedFiles::discard(path);
        }
        return nullptr;
    }
    auto writer = std::make_unique<PdfObjectWriter>(file.get());
    if (!writer->begin()) {
        UnfinishedFiles::discard(path);
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(path, std::move(file), std::move(writer)));
}

PdfDocument::PdfDocument(const QString& path, std::unique_ptr<QFile> file,
                         std::unique_ptr<PdfObjectWriter> writer)
    : path_(path), file_(std::move(file)), writer_(std::move(writer)) {
    // Catalogue and page tree are reserved first, so pages can name the tree as their Parent long
    // before finish() writes it.
    catalog_ = writer_->reserve();
    pageTree_ = writer_->reserve();
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(const QSizeF& size, bool translucent, const QByteArray& resources,
                          std::future<QByteArray> deflatedContents) {
    // The page added before this one is written now, waiting for its deflation if that is still
    // running.
    writePendingPage();
    pending_.contents = writer_->reserve();
    pending_.page = writer_->reserve();
    // Pages with byte-for-byte equal resource dictionaries share one object: only the first
    // reserves a number and keeps the bytes to write; later ones reuse the number with empty
    // newResources.
    auto [known, isNew] = resourceObjects_.try_emplace(resources, 0);
    pending_.newResources.clear();
    if (isNew) {
        known->second = writer_->reserve();
        pending_.newResources = resources;
    }
    pending_.resources = known->second;
    pending_.size = size;
    pending_.translucent = translucent;
    pending_.deflated = std::move(deflatedContents);
    pages_.push_back(pending_.page);
}

void PdfDocument::writePendingPage() {
    PendingPage& page = pending_;
    // future::get() leaves the future invalid, so a page is written once; a second call, or a call
    // before any page, does nothing.
    if (!page.deflated.valid()) {
        return;
    }
    if (!page.newResources.isEmpty()) {
        writer_->writeObject(page.resources, page.newResources);
    }
    writer_->writeDeflatedStream(page.contents, PdfDictionary(), page.deflated.get());
    PdfDictionary entries;
    entries.name("Type", "Page").reference("Parent", pageTree_);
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
    writer_->writeObject(page.page, entries);
}

int PdfDocument::addImage(const QImage& image, bool* translucent) {
    const int width = image.width();
    const int height = image.height();
    // Three bytes per pixel, rows packed: a 100 by 50 picture takes 15000 bytes of colour and,
    // with alpha, 5000 of mask.
    QByteArray colour(static_cast<qsizetype>(width) * height * 3, Qt::Uninitialized);
    QByteArray alpha;
    *translucent = false;
    if (image.hasAlphaChannel()) {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        alpha = QByteArray(static_cast<qsizetype>(width) * height, Qt::Uninitialized);
        char* rgb = colour.data();
        char* a = alpha.data();
        bool anyTranslucent = false;
        for (int y = 0; y < height; ++y) {
            const uchar* line = rgba.constScanLine(y);
            for (int x = 0; x < width; ++x, line += 4) {
                *rgb++ = static_cast<char>(line[0]);
                *rgb++ = static_cast<char>(line[1]);
                *rgb++ = static_cast<char>(line[2]);
                *a++ = static_cast<char>(line[3]);
                // One pixel below 255 is enough to need a mask; a picture whose alpha channel is
                // fully opaque gets no mask and its alpha bytes are dropped.
                anyTranslucent = anyTranslucent || line[3] != 255;
            }
        }
        *translucent = anyTranslucent;
    } else {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        const auto rowBytes = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            std::memcpy(colour.data() + static_cast<std::ptrdiff_t>(y) * width * 3,
                        rgb.constScanLine(y), rowBytes);
        }
    }
    PdfDictionary entries = pictureEntries(image.size());
    // The pending page is written before the picture's objects, so the file's order is as if the
    // page had been written when added.
    writePendingPage();
    if (*translucent) {
        const int maskObject = writer_->reserve();
        writer_->writeStream(maskObject,
                             pictureEntries(image.size()).name("ColorSpace", "DeviceGray"), alpha);
        entries.name("ColorSpace", "DeviceRGB").reference("SMask", maskObject);
    } else {
        entries.name("ColorSpace", "DeviceRGB");
    }
    const int object = writer_->reserve();
    writer_->writeStream(object, entries, colour);
    return object;
}

int PdfDocument::addJpeg(const QByteArray& jpeg) {
    const JpegHeader header = JpegHeader::read(jpeg);
    // 0 is returned, with nothing reserved, when the header cannot be read or the component count
    // is not 1, 3 or 4.
    if (!header.isValid()) {
        return 0;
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
        // The Decode pairs map each of the four channels from 1 to 0, inverting the values of a
        // CMYK JPEG that carries the Adobe marker.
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
        return 0;
    }
    writePendingPage();
    const int object = writer_->reserve();
    writer_->writeStream(object, entries, jpeg, "DCTDecode");
    return object;
}

PdfEmbeddedFont& PdfDocument::font(hb_face_t* face, const QByteArray& key) {
    // The entry starts null, so the first call for a key creates the font and later calls with
    // that key return it, whatever face pointer they bring. Its number is reserved now and names
    // it: object 12 gives "F12".
    PdfEmbeddedFont*& embedded = fontsByFile_[key];
    if (!embedded) {
        const int number = writer_->reserve();
        fonts_.push_back(
            std::make_unique<PdfEmbeddedFont>(face, number, 'F' + QByteArray::number(number)));
        embedded = fonts_.back().get();
    }
    return *embedded;
}

int PdfDocument::alphaState(int fill, int stroke) {
    const auto key = std::make_pair(fill, stroke);
    auto found = alphaStates_.find(key);
    if (found == alphaStates_.end()) {
        // Numbers follow first use: the first distinct pair gets 1, the next 2, and a pair asked
        // for again keeps its number.
        found = alphaStates_.emplace(key, static_cast<int>(alphaStates_.size()) + 1).first;
    }
    return found->second;
}

QString PdfDocument::drop() {
    if (pending_.deflated.valid()) {
        pending_.deflated.wait();
    }
    file_->close();
    UnfinishedFiles::discard(path_);
    return QStringLiteral("it was dropped unfinished");
}

QString PdfDocument::finish() {
    // The last page goes first, then the fonts, which only now know every glyph used, then the
    // page tree and catalogue reserved at creation.
    writePendingPage();
    for (const auto& font : fonts_) {
        font->write(*writer_);
    }
    PdfArray kids;
    kids.reserve(static_cast<qsizetype>(pages_.size()) * 10);
    for (const int page : pages_) {
        kids.reference(page);
    }
    writer_->writeObject(pageTree_, PdfDictionary()
                                        .name("Type", "Pages")
                                        .array("Kids", kids)
                                        .integer("Count", static_cast<qint64>(pages_.size())));
    writer_->writeObject(catalog_,
                         PdfDictionary().name("Type", "Catalog").reference("Pages", pageTree_));
    // A full disk or a removed folder may only show when the last bytes leave the buffer.
    bool whole = writer_->finish(catalog_);
    whole = file_->flush() && whole;
    QString error = whole ? QString() : file_->errorString();
    file_->close();
    // Closing may report an error the flush did not, so the device is checked again after close.
    if (error.isEmpty() && file_->error() != QFileDevice::NoError) {
        error = file_->errorString();
    }
    if (!error.isEmpty()) {
        UnfinishedFiles::discard(path_);
    } else {
        UnfinishedFiles::complete(path_, &error);
    }
    return error;
}
