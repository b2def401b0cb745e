/*
 * Writes messages into a series of PDF files through a PdfContext: it opens each file, lays out
 * every message's header and body as TextLayouts in one column, breaks pages, and starts the next
 * file once the page count passes the limit read from the preferences. A run goes startRun,
 * beginFirstFile, then drawText, drawBlock or drawImage for each item with page breaks as needed,
 * and endPdfFile and waitForFiles at the end. Files may be finished in the background; their
 * completion callback either counts the file or records a failure under failureLock_, and once the
 * run is stopped any file still open is discarded. Layouts are cached for the thread that made
 * them: a block kept for the next page, the last header, and the page numbers.
 */
#include "engine/MessagePdfRenderer.h"

#include "engine/ExportFileNames.h"
#include "engine/ExportOutputCheck.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/image/ImageResizer.h"
#include "platform/image/JpegCodec.h"
#include "platform/text/FontCatalog.h"
#include "platform/text/TextLayout.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

namespace {
// The box a text is measured in: one column wide and the measuring height tall; measuredHeight
// never reports more than its height.
const QSizeF kMeasureBox(MessagePdfRenderer::kColumnWidth, MessagePdfRenderer::kMeasureHeight);
// A block's layouts stop once they are taller than the measuring box can tell: a body keeps a
// second box's worth, so whoever splits it sees lines well past the page. A long message then
// costs no more memory than a page or two of it.
constexpr double kHeaderLayoutLimit = MessagePdfRenderer::kMeasureHeight;
constexpr double kBodyLayoutLimit = 2 * MessagePdfRenderer::kMeasureHeight;
// The gaps after a header, after a body, and after a picture, in points.
constexpr double kHeaderGap = 1;
constexpr double kBodyGap = 2 + 2;
constexpr double kPictureGap = 2 + 4;
// The largest size a picture is drawn at; boundedPictureSize keeps every picture within both
// bounds.
constexpr float kMaxPictureWidth = 459;
constexpr float kMaxPictureHeight = 692;
// A picture still taller than this after fitting the page is drawn at kTallPictureDrawnHeight
// instead, keeping its proportions.
constexpr float kTallPicture = 396;
constexpr float kTallPictureDrawnHeight = 198;
constexpr double kJpegQuality = 0.7;
// countDrawnBlock reports progress every 30 blocks and pauses every 500.
constexpr int kProgressEvery = 30;
constexpr int kPauseEvery = 500;

// The shared preferences store, read for the four colors and the page limit.
VelmoraPreferences* preferences() {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
}

// The picture's size within the widest and the tallest picture, keeping its proportions; the
// page may shrink it further, never enlarge it.
QSizeF boundedPictureSize(float w, float h) {
    // Width is capped first, then height. For 918 by 1200, r is about 1.307, so w becomes 459 and
    // h 600, which is under 692. For 1000 by 2000, r is 2, so w becomes 459 and h 918, and then h
    // becomes 692 and w 346.
    const float r = h / w;
    if (w > kMaxPictureWidth) {
        w = kMaxPictureWidth;
        h = kMaxPictureWidth * r;
    }
    if (h > kMaxPictureHeight) {
        h = kMaxPictureHeight;
        w = kMaxPictureHeight / r;
    }
    return QSizeF(w, h);
}

// The largest factor by which a picture of this size can be decoded smaller and still be drawn
// exactly as from the full picture: the reduced size divides evenly, so its proportions are the
// same, and it still covers the largest size it may be drawn at.
int reductionFactor(const QSize& size) {
    // A size with no area is decoded at full size.
    if (size.width() <= 0 || size.height() <= 0) {
        return 1;
    }
    const QSizeF bounded =
        boundedPictureSize(static_cast<float>(size.width()), static_cast<float>(size.height()));
    // The factors are tried from largest to smallest, so the first one that passes is the largest.
    for (const int factor : {8, 4, 2}) {
        if (size.width() % factor != 0 || size.height() % factor != 0) {
            continue;
        }
        const float w = static_cast<float>(size.width() / factor);
        const float h = static_cast<float>(size.height() / factor);
        // The reduced size must bound to exactly the same size as the full one, so a float
        // rounding difference sends the search on to a smaller factor. For 4032 by 3024 the
        // bounded size is 459 by 344.25; factor 8 gives 504 by 378, which covers it and bounds to
        // the same 459 by 344.25, so 8 is returned.
        if (w >= bounded.width() && h >= bounded.height() && boundedPictureSize(w, h) == bounded) {
            return factor;
        }
    }
    return 1;
}

QColor black() {
    return QColor::fromRgbF(0, 0, 0, 1);
}

// Alignment 1 centres and 2 aligns right; any other value aligns left.
LineAlignment alignmentFor(std::int32_t textAlignment) {
    switch (textAlignment) {
    case 1:
        return LineAlignment::Center;
    case 2:
        return LineAlignment::Right;
    default:
        return LineAlignment::Left;
    }
}

// The leading decimal number of a text, as the phone reads numbers from preference texts.
double floatValue(const QString& text) {
    // The pattern takes optional spaces, a sign, digits with an optional fraction (or a fraction
    // alone), and an optional exponent, and ignores the rest of the text. "0.5abc" reads 0.5; a
    // text with no leading number reads 0.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

// The height the phone's measuring gives a text: its laid-out height within the measuring box.
double measuredHeight(const TextLayout& layout) {
    return std::min(layout.size().height(), kMeasureBox.height());
}

// The lines drawn into a box of that height (lines may overhang it by a rounding error).
std::size_t linesWithin(const TextLayout& layout, double height) {
    // Lines are counted from the top for as long as each one's bottom lies within the height plus
    // half a point, stopping at the first line that does not.
    const double room = height + 0.5;
    std::size_t count = 0;
    while (count < layout.lines().size() &&
           layout.lines()[count].top + layout.lines()[count].height <= room) {
        ++count;
    }
    return count;
}
} // namespace

MessagePdfRenderer::MessagePdfRenderer() = default;

// Background file endings capture this, so they must all complete before the members go.
MessagePdfRenderer::~MessagePdfRenderer() {
    // Files still being written tell this renderer when they are.
    context_.waitForFiles();
}

bool MessagePdfRenderer::beginPdfFile(const QString& path) {
    if (isStopped()) {
        return false;
    }
    // The context is begun only if removeLinkAt succeeds for the path.
    const bool opened = FileManager::removeLinkAt(path) && context_.begin(path);
    // openPath_ is set only for a file that opened; endPdfFile relies on it to know whether there
    // is a file to keep or drop.
    openPath_ = opened ? path : QString();
    if (!opened) {
        // A file that cannot even be created (a full disk, a folder gone) ends the run here
        // rather than leaving a row of empty files behind it.
        const QString folder = ExportOutputCheck::unwritableReason(QFileInfo(path).path());
        // The folder's reason is added when unwritableReason gives one.
        recordFailure(
            folder.isEmpty()
                ? QStringLiteral("%1 could not be created").arg(QFileInfo(path).fileName())
                : QStringLiteral("%1 could not be created (%2)")
                      .arg(QFileInfo(path).fileName(), folder));
    }
    return opened;
}

void MessagePdfRenderer::recordFailure(const QString& reason) {
    std::lock_guard guard(failureLock_);
    // Only the first reason is kept. fileFailure_ is handed out and cleared by waitForFiles, while
    // firstFailure_ lasts until startRun. Every call stops the run, even one that keeps no reason.
    if (fileFailure_.isEmpty() && firstFailure_.isEmpty()) {
        fileFailure_ = reason;
        firstFailure_ = reason;
    }
    stopped_ = true;
}

void MessagePdfRenderer::startRun() {
    // Files from the previous run finish first, so that their callbacks cannot record failures or
    // counts into the state cleared below.
    waitForFiles();
    std::lock_guard guard(failureLock_);
    fileFailure_.clear();
    firstFailure_.clear();
    droppedFiles_.clear();
    stopped_ = false;
    filesWritten_ = 0;
    progressWait_ = {};
}

void MessagePdfRenderer::stop() {
    stopped_ = true;
}

QStringList MessagePdfRenderer::droppedFiles() {
    std::lock_guard guard(failureLock_);
    return droppedFiles_;
}

QString MessagePdfRenderer::firstFailure() {
    std::lock_guard guard(failureLock_);
    return firstFailure_;
}

void MessagePdfRenderer::beginPage() {
    context_.beginPage(PdfContext::defaultPageBounds());
}

void MessagePdfRenderer::endPdfFile() {
    // A block kept for the next page belongs to this file, so it is not reused in the next one.
    pendingBlock_.reset();
    // openPath_ is cleared here, so a second call does not count the same file as open.
    const bool opened = !std::exchange(openPath_, QString()).isEmpty();
    if (isStopped()) {
        // A run that stops keeps only the files written whole before it stopped.
        if (opened) {
            std::lock_guard guard(failureLock_);
            droppedFiles_.append(context_.path());
        }
        // The open file is not written out at all; its path has been listed in droppedFiles_ just
        // above.
        context_.discard();
        return;
    }
    // The file-ended handler is captured now, and only for a file that opened, so a later
    // setFileEndedHandler call does not change it. The callback may run on another thread, which
    // is why it reads the failure state under the lock.
    context_.endInBackground([this, handler = opened ? fileEndedHandler_ : nullptr](
                                 const QString& path, const QString& error) {
        if (error.isEmpty()) {
            bool afterFailure = false;
            {
                std::lock_guard guard(failureLock_);
                afterFailure = !firstFailure_.isEmpty();
            }
            // A file finished after one that failed leaves a gap before it: it is no use.
            if (afterFailure) {
                FileManager::removeItem(path);
                return;
            }
            // Counted only for a file that ended without error and with no failure recorded before
            // it.
            ++filesWritten_;
            if (handler) {
                handler(path);
            }
            return;
        }
        recordFailure(
            QStringLiteral("%1 could not be written (%2)").arg(QFileInfo(path).fileName(), error));
    });
    // Without background ending, the call returns only once this file is finished, so its failure
    // is already recorded.
    if (!filesEndInBackground_) {
        context_.waitForFiles();
    }
}

void MessagePdfRenderer::setFilesEndInBackground(bool background) {
    filesEndInBackground_ = background;
}

QString MessagePdfRenderer::waitForFiles() {
    context_.waitForFiles();
    std::lock_guard guard(failureLock_);
    // Returns the failure recorded since the last call and clears it; the text is empty when there
    // was none.
    return std::exchange(fileFailure_, QString());
}

void MessagePdfRenderer::setFileEndedHandler(std::function<void(const QString&)> handler) {
    fileEndedHandler_ = std::move(handler);
}

// The first file is index 0 and its first page gets number 1 and the border. The page is begun
// even when the file did not open, and the return value tells the caller whether it did.
bool MessagePdfRenderer::beginFirstFile() {
    const bool opened = beginPdfFile(ExportFileNames::pdfPath(0));
    setGeneratedPDFs(1);
    members_.currentPage = 0;
    beginPage();
    ++members_.currentPage;
    drawPageNumber(members_.currentPage);
    drawBorder();
    return opened;
}

void MessagePdfRenderer::beginNewPage() {
    const qint64 limit = pageLimit();
    // Once currentPage has passed the limit, the next numbered page opens a new file. A limit that
    // reads as 0, such as a missing or non-numeric preference, starts a new file at each numbered
    // break.
    if (members_.currentPage > limit) {
        // A stopped run begins no more files; what it still draws goes nowhere.
        if (isStopped()) {
            endPdfFile();
            return;
        }
        // generatedPDFs counts files from 1, while pdfPath takes a 0-based index, hence files - 1.
        const qint64 files = ++members_.generatedPDFs;
        VelmoraLogger::log(QStringLiteral("We are generating pdf %1").arg(files), Severity::Dev);
        endPdfFile();
        // A file that cannot be opened stops the run (beginPdfFile records why).
        beginPdfFile(ExportFileNames::pdfPath(files - 1));
        beginPage();
        members_.currentPage = 1;
        return;
    }
    ++members_.currentPage;
    beginPage();
}

void MessagePdfRenderer::breakPage(PageBreak pageBreak) {
    // Numbered breaks are counted and can start a new file; other breaks begin a page in the same
    // file without counting it.
    if (pageBreak == PageBreak::Numbered) {
        beginNewPage();
    } else {
        beginPage();
    }
}

float MessagePdfRenderer::drawText(const QString& text, const QString& dateAndAddress,
                                   const QString& flag, const QString& name, const QString& subject,
                                   bool mms, float y) {
    return drawBlock(blockStyle(dateAndAddress, flag, name, mms), bodyText(text, subject), y,
                     PageBreak::Numbered);
}

float MessagePdfRenderer::drawBlock(const BlockStyle& style, const QString& body, float y,
                                    PageBreak pageBreak) {
    // Nothing is drawn or counted here: the returned y is the top of the new page, so the caller
    // still has to draw the block there.
    if (y >= kEntryLimit) {
        VelmoraLogger::log(QStringLiteral("Writing message %1, but no space left on this page 2")
                               .arg(members_.extractionCounter),
                           Severity::Info);
        breakPage(pageBreak);
        return kFirstY;
    }
    // The layout may be the one kept by a previous call that ran out of room.
    LaidOutBlock block = layOutBlock(style, body);
    const TextLayout& headerLayout = *block.headerLayout;
    const TextLayout& bodyLayout = *block.bodyLayout;
    const auto headerHeight = static_cast<float>(measuredHeight(headerLayout));
    const auto bodyHeight = static_cast<float>(measuredHeight(bodyLayout));
    double next = y;
    // The whole block must end above the bottom limit to be drawn on this page.
    if (next + headerHeight + kHeaderGap + bodyHeight + kBodyGap < kBottomLimit) {
        context_.setFillColor(black());
        // Only the lines within the measured height are drawn, so a layout taller than the
        // measuring box is cut there.
        context_.drawTextLayout(headerLayout, QPointF(kColumnX, next), 0,
                                linesWithin(headerLayout, headerHeight));
        next = static_cast<float>(next + headerHeight + kHeaderGap);
        if (style.bodyColor) {
            context_.setFillColor(*style.bodyColor);
        }
        context_.drawTextLayout(bodyLayout, QPointF(kColumnX, next), 0,
                                linesWithin(bodyLayout, bodyHeight));
        next = static_cast<float>(next + bodyHeight + kBodyGap);
        countDrawnBlock();
        return static_cast<float>(next);
    }
    // A block with more text than an empty page holds would never fit: rather than leaving an
    // empty page and losing the message, it is drawn from the top of a fresh page onwards.
    const bool tallerThanAPage =
        kFirstY + headerHeight + kHeaderGap + bodyHeight + kBodyGap >= kBottomLimit;
    // Only a block that already starts at the top is split; one lower down first gets a fresh page
    // and is tried again there.
    if (tallerThanAPage && y <= kFirstY) {
        return drawAcrossPages(style, body, headerHeight, y, pageBreak);
    }
    VelmoraLogger::log(QStringLiteral("Writing message %1, but no space left on this page")
                           .arg(members_.extractionCounter),
                       Severity::Info);
    breakPage(pageBreak);
    // The retry at the top of the next page finds these layouts in layOutBlock instead of laying
    // the text out again.
    keepForNextPage(std::move(block));
    return kFirstY;
}

void MessagePdfRenderer::keepLayoutsOfThisThread() {
    // The cached layouts belong to the thread that made them; on a different thread all three
    // caches are dropped.
    const std::thread::id thread = std::this_thread::get_id();
    if (thread != layoutsThread_) {
        layoutsThread_ = thread;
        pendingBlock_.reset();
        lastHeaderLayout_.reset();
        pageNumbers_.clear();
    }
}

MessagePdfRenderer::LaidOutBlock MessagePdfRenderer::layOutBlock(const BlockStyle& style,
                                                                 const QString& body) {
    keepLayoutsOfThisThread();
    const QFont font = bodyFont();
    const LineAlignment alignment = alignmentFor(members_.textAlignment);
    // The kept block is taken out either way, so one that does not match is discarded.
    std::optional<LaidOutBlock> kept = std::exchange(pendingBlock_, std::nullopt);
    // It is reused only when the header, both fonts, the body and the alignment all match.
    if (kept && kept->header == style.header && kept->headerFont == style.headerFont &&
        kept->body == body && kept->bodyFont == font && kept->alignment == alignment) {
        return std::move(*kept);
    }
    // Consecutive blocks with the same header text and font share one header layout.
    if (!lastHeaderLayout_ || lastHeader_ != style.header || lastHeaderFont_ != style.headerFont) {
        lastHeader_ = style.header;
        lastHeaderFont_ = style.headerFont;
        lastHeaderLayout_ =
            std::make_shared<const TextLayout>(style.header, style.headerFont, kColumnWidth,
                                               LineAlignment::Left, true, kHeaderLayoutLimit);
    }
    return LaidOutBlock{style.header,
                        style.headerFont,
                        body,
                        font,
                        alignment,
                        lastHeaderLayout_,
                        std::make_shared<const TextLayout>(body, font, kColumnWidth, alignment,
                                                           true, kBodyLayoutLimit)};
}

void MessagePdfRenderer::keepForNextPage(LaidOutBlock block) {
    pendingBlock_ = std::move(block);
}

float MessagePdfRenderer::drawAcrossPages(const BlockStyle& style, const QString& body,
                                          double headerHeight, double y, PageBreak pageBreak) {
    const QFont font = bodyFont();
    const LineAlignment alignment = alignmentFor(members_.textAlignment);
    context_.setFillColor(black());
    // The header is drawn straight into a box of its measured height.
    context_.drawText(style.header, QRectF(kColumnX, y, kColumnWidth, headerHeight),
                      style.headerFont, LineAlignment::Left);
    y = static_cast<float>(y + headerHeight + kHeaderGap);

    // Lines break at word boundaries, and inside a word only when it is wider than the column.
    // The layout holds a page of lines at a time: the next page's come as this one's are drawn.
    TextLayout layout(body, font, kColumnWidth, alignment, true, kBottomLimit - y);
    while (!layout.lines().empty()) {
        const std::size_t lineCount = layout.lines().size();
        std::size_t count = 0;
        // Counts the lines that fit above the bottom limit with the body gap still below them.
        while (count < lineCount &&
               y + layout.heightOfLines(0, count + 1) + kBodyGap < kBottomLimit) {
            ++count;
        }
        // At the top of a page, a line that fits nowhere is drawn anyway; lower down, no line is
        // drawn and the text moves on to the next page.
        if (count == 0 && y <= kFirstY) {
            count = 1; // a line taller than a page: drawn (cut) rather than never
        }
        if (count > 0) {
            if (style.bodyColor) {
                context_.setFillColor(*style.bodyColor);
            }
            const double height = layout.heightOfLines(0, count);
            context_.drawTextLayout(layout, QPointF(kColumnX, y), 0, count);
            y = static_cast<float>(y + height);
        }
        // Drops the drawn lines and lays out the next page's worth, one full page from kFirstY to
        // kBottomLimit.
        layout.advance(count, kBottomLimit - kFirstY);
        // The page is broken only while lines remain, so the text that follows continues below the
        // last line.
        if (!layout.lines().empty()) {
            breakPage(pageBreak);
            y = kFirstY;
        }
    }
    y = static_cast<float>(y + kBodyGap);
    countDrawnBlock();
    return static_cast<float>(y);
}

float MessagePdfRenderer::drawImage(const QImage& image, float y) {
    VelmoraLogger::log(QStringLiteral("drawImage begin"), Severity::Dev);
    context_.setFillColor(black());
    // A null or empty image draws nothing and only takes up the picture gap.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return static_cast<float>(static_cast<double>(y) + kPictureGap);
    }
    float w = static_cast<float>(image.width());
    float h = static_cast<float>(image.height());
    const float r = h / w;
    const QSizeF bounded = boundedPictureSize(w, h);
    w = static_cast<float>(bounded.width());
    h = static_cast<float>(bounded.height());
    // When less than half of the bounded height is left on the page, nothing is drawn and -1 tells
    // the caller there is no room.
    if (kBottomLimit - y < h / 2.0) {
        return -1.0f;
    }
    // The picture shrinks to the room that is left, keeping its ratio.
    if (h + static_cast<double>(y) > kBottomLimit) {
        h = static_cast<float>(kBottomLimit - y);
        w = h / r;
    }
    // For example, a 459 by 600 picture with room for all of it is still taller than 396, so it is
    // drawn 198 high and about 151.5 wide.
    if (h > kTallPicture) {
        h = kTallPictureDrawnHeight;
        w = kTallPictureDrawnHeight / r;
    }
    const QImage scaled = ImageResizer::resizedImage(image, QSizeF(w, h));
    const QByteArray jpeg = JpegCodec::encode(scaled, kJpegQuality);
    // The picture is centred across the page width.
    context_.drawJpeg(jpeg, QRectF((kPageWidth - w) / 2.0, y, w, h));
    return static_cast<float>(static_cast<double>(y) + h + kPictureGap);
}

void MessagePdfRenderer::drawPageNumber(qint64 pageNumber) {
    // A page number is one short line in either width, so the drawing layout measures it too.
    constexpr qint64 kKeptPageNumbers = 1000;
    keepLayoutsOfThisThread();
    std::shared_ptr<const TextLayout> laidOut;
    if (const auto kept = pageNumbers_.find(pageNumber); kept != pageNumbers_.end()) {
        laidOut = kept->second;
    } else {
        laidOut = std::make_shared<const TextLayout>(QString::number(pageNumber),
                                                     FontCatalog::systemFontOfSize(12), 608,
                                                     LineAlignment::Center);
        if (pageNumber <= kKeptPageNumbers) {
            pageNumbers_.emplace(pageNumber, laidOut);
        }
    }
    const TextLayout& layout = *laidOut;
    const double height = std::min(layout.size().height(), kPageHeight);
    // Drawn at kBottomLimit, centred across the 608-point width that the border also spans.
    context_.drawTextLayout(layout, QPointF(2, kBottomLimit), 0, linesWithin(layout, height));
    VelmoraLogger::log(
        QStringLiteral("At page %1 we wrote %2 messages").arg(pageNumber).arg(members_.alreadyWritten),
        Severity::Dev);
}

void MessagePdfRenderer::drawBorder() {
    context_.setStrokeColor(QColor::fromRgbF(0.6f, 0.4f, 0.2f, 1));
    context_.setLineWidth(1);
    context_.strokeRect(QRectF(2, 2, 608, 788));
}

void MessagePdfRenderer::drawLine() {
    QPainterPath path(QPointF(3, 3));
    path.lineTo(606, 786);
    path.closeSubpath();
    context_.fillAndStrokePath(path);
}

QString MessagePdfRenderer::makeUniqueString() {
    // A timestamp down to the second, a dot, and a random number from 0 to 999.
    return QStringLiteral("%1.%2").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")),
        QString::number(QRandomGenerator::global()->bounded(1000)));
}

MessagePdfRenderer::BlockStyle MessagePdfRenderer::blockStyle(const QString& dateAndAddress,
                                                              const QString& flag,
                                                              const QString& name, bool mms) const {
    // By default the header is dateAndAddress alone, in 10-point oblique, with no body color, so
    // the body keeps the header's black fill.
    BlockStyle style{dateAndAddress,
                     FontCatalog::fontWithName(QStringLiteral("Helvetica-Oblique"), 10),
                     std::nullopt};
    // %1 takes dateAndAddress and %2 the name; a body color that is not valid falls back to black.
    const auto header = [&](const QString& format, const QColor& color) {
        style.header = format.arg(dateAndAddress, name);
        style.bodyColor = color.isValid() ? color : black();
    };
    // Flag "-1" keeps the plain header but makes it bold at 12 points. The last two flags apply
    // only when mms is false; any flag not listed here keeps the default style.
    if (flag == QLatin1String("-1")) {
        style.headerFont = FontCatalog::fontWithName(QStringLiteral("Helvetica-Bold"), 12);
        style.bodyColor = black();
    } else if (flag == QLatin1String("3")) {
        header(mms ? QStringLiteral("SENT %1 TO:%2 - MMS") : QStringLiteral("SENT %1 TO:%2 - SMS"),
               members_.smsSentColor);
    } else if (flag == QLatin1String("2")) {
        header(mms ? QStringLiteral("RECEIVED %1 FROM:%2 - MMS")
                   : QStringLiteral("RECEIVED %1 FROM:%2 - SMS"),
               members_.smsRecColor);
    } else if (flag == QLatin1String("36869") && !mms) {
        header(QStringLiteral("SENT %1 TO:%2 - iMessage"), members_.iMsgSentColor);
    } else if (flag == QLatin1String("12289") && !mms) {
        header(QStringLiteral("RECEIVED %1 FROM:%2 - iMessage"), members_.iMsgRecColor);
    }
    return style;
}

QString MessagePdfRenderer::bodyText(const QString& text, const QString& subject) {
    // A null text becomes one space, while an empty one stays empty; a subject goes on its own
    // line above the text.
    const QString message = text.isNull() ? QStringLiteral(" ") : text;
    if (subject.isNull()) {
        return message;
    }
    return QStringLiteral("%1\n%2").arg(subject, message);
}

QFont MessagePdfRenderer::bodyFont() const {
    return FontCatalog::systemFontOfSize(members_.size);
}

LineAlignment MessagePdfRenderer::bodyAlignment() const {
    return alignmentFor(members_.textAlignment);
}

double MessagePdfRenderer::heightOf(const TextLayout& layout) {
    return measuredHeight(layout);
}

void MessagePdfRenderer::drawLaidOut(const TextLayout& layout, double y, double height) {
    context_.drawTextLayout(layout, QPointF(kColumnX, y), 0, linesWithin(layout, height));
}

void MessagePdfRenderer::countDrawnBlock(double pauseSeconds) {
    ++members_.alreadyWritten;
    ++members_.tAlreadyWritten;
    // A stopped run does not wait for the interface thread, which may be waiting for it.
    if (members_.alreadyWritten % kProgressEvery == 0 && progressHandler_ && !isStopped()) {
        const float fraction =
            static_cast<float>(members_.tAlreadyWritten) / static_cast<float>(members_.totalMessages);
        QElapsedTimer waited;
        waited.start();
        // The call blocks until the handler has run on the main queue; the time spent waiting is
        // added to progressWait_.
        MainQueue::sync([this, fraction] { progressHandler_(fraction); });
        progressWait_.seconds += static_cast<double>(waited.nsecsElapsed()) / 1e9;
        ++progressWait_.steps;
    }
    // Every 500th block sleeps for pauseSeconds, stopped or not.
    if (members_.alreadyWritten % kPauseEvery == 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
    }
}

void MessagePdfRenderer::setProgressHandler(std::function<void(float)> handler) {
    progressHandler_ = std::move(handler);
}

void MessagePdfRenderer::loadColors() {
    auto* store = preferences();
    // A missing key reads as black (see colorFromTriple).
    members_.smsRecColor = colorFromTriple(store->valueForKey(QStringLiteral("smsreccolor")));
    members_.smsSentColor = colorFromTriple(store->valueForKey(QStringLiteral("smssentcolor")));
    members_.iMsgRecColor = colorFromTriple(store->valueForKey(QStringLiteral("imsgreccolor")));
    members_.iMsgSentColor = colorFromTriple(store->valueForKey(QStringLiteral("imsgsentcolor")));
}

QColor MessagePdfRenderer::colorFromTriple(const QString& triple) {
    if (triple.isNull()) {
        return black();
    }
    // Parts missing from a short triple read as 0, like parts that are not numbers.
    const QStringList parts = triple.split(u' ');
    double rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        rgb[i] = std::clamp(floatValue(parts[i]), 0.0, 1.0);
    }
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                            static_cast<float>(rgb[2]), 1);
}

qint64 MessagePdfRenderer::pageLimit() {
    // The preference is read again on each call.
    return integerValue(preferences()->valueForKey(QStringLiteral("maxPages")));
}

qint64 MessagePdfRenderer::integerValue(const QString& text) {
    // Only a leading integer counts. One beyond qint64 becomes the int32 extreme of its sign, and
    // others are clamped to int32: "99999999999" gives 2147483647, "12abc" gives 12, and text with
    // no number gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto match = number.match(text);
    if (!match.hasMatch()) {
        return 0;
    }
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (!ok) {
        return match.captured(1).startsWith(u'-') ? std::numeric_limits<std::int32_t>::min()
                                                  : std::numeric_limits<std::int32_t>::max();
    }
    return std::clamp<qint64>(value, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max());
}

QImage MessagePdfRenderer::imageWithContentsOfFile(const QString& path) {
    // A FIFO in place of a picture would block the export for good.
    if (!FileManager::isRegularFile(path)) {
        return QImage();
    }
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the image comes out upright.
    reader.setAutoTransform(true);
    return reader.read();
}

QImage MessagePdfRenderer::pictureWithContentsOfFile(const QString& path, QSize* sourceSize) {
    if (!FileManager::isRegularFile(path)) {
        if (sourceSize) {
            *sourceSize = QSize();
        }
        return QImage();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The reduction is judged on the upright size, so a 90-degree rotation swaps the sides; the
    // scaled size is still set in the stored orientation.
    QSize stored = reader.size();
    QSize upright = stored;
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        upright.transpose();
    }
    // Decoding a camera photo at full size only to scale it down costs most of a picture's time.
    const int factor = reader.supportsOption(QImageIOHandler::ScaledSize) && stored.isValid()
                           ? reductionFactor(upright)
                           : 1;
    if (factor > 1) {
        reader.setScaledSize(stored / factor);
    }
    const QImage image = reader.read();
    if (sourceSize) {
        *sourceSize = image.isNull() ? QSize() : factor > 1 ? upright : image.size();
    }
    return image;
}
