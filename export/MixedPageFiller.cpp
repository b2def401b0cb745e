/*
 * Lays out a stream of message records on the pages of PDF files. Records are pulled lazily
 * through pull_ into records_, and the front of records_ is the record being drawn.
 * generatePDFWithFilePath opens a file and loops over pages, and drawText fills one page.
 * drawRecord either draws a block whole, reports the page full, or passes it to split. A block
 * that does not fit is cut at the longest fitting prefix of words or characters, and the rest
 * returns to the front of records_ as a continuation record for the next page. Only finishCurrent
 * removes records from the queue.
 */
#include "export/MixedPageFiller.h"

#include "export/MessagePdfRenderer.h"
#include "platform/pdf/PdfTextLayout.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <exception>
#include <memory>
#include <vector>

namespace {
// Gap between a block's header and its body; kBodyGap follows the body, and both count in every
// fit test.
constexpr double kHeaderGap = 1;
constexpr double kBodyGap = 2 + 2;
// A block whose header and a line of room do not reach this far gives up the page.
constexpr double kHeaderRoomLimit = 742;
constexpr double kHeaderRoomGap = 2 + 4;

const QString kMessage = QStringLiteral("message");
const QString kSubject = QStringLiteral("subject");
const QString kAttachment = QStringLiteral("attachment");

// Set before every header because the previous block may have left its body colour as the fill.
QColor black() {
    return QColor::fromRgbF(0, 0, 0, 1);
}

// Words at every blank and every tab; line breaks stay inside words and neighbouring separators
// give empty words, so that each word with one blank before it spans as many characters as it
// did in the text.
QStringList wordsOf(const QString& body) {
    // Example: "a  b\tc" gives "a", "", "b" and "c", one word more than there are separators.
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) == u' ' || body.at(i) == u'\t') {
            words.append(body.mid(start, i - start));
            start = i + 1;
        }
    }
    words.append(body.mid(start));
    return words;
}

// The largest n in [0, last] for which fits(n) holds, fits(0) taken as true and fits growing
// false with n (a longer text never measures shorter).
template <typename Fits> qsizetype largestFitting(qsizetype last, Fits fits) {
    // Example with last 4 and fits true up to 2: mid 2 fits (lo 2), mid 3 fails (hi 2), giving 2
    // after two calls.
    qsizetype lo = 0;
    qsizetype hi = last;
    while (lo < hi) {
        // Rounding up keeps mid above lo, so every round moves and fits is never called with 0.
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}
} // namespace

MixedPageFiller::MixedPageFiller(MessagePdfRenderer& renderer, Canvas& canvas, Pull pull)
    : renderer_(renderer), canvas_(canvas), pull_(std::move(pull)) {
}

std::int32_t MixedPageFiller::textAlignmentFromPreferences() {
    const QString rtl = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
                            ->valueForKey(QStringLiteral("RTL"));
    // Exactly "1" gives alignment 2; any other value, or none, gives 0.
    return rtl == QLatin1String("1") ? 2 : 0;
}

MixedPageFiller::Record* MixedPageFiller::current() {
    // pull_ is asked for one record only when the queue is empty.
    if (records_.empty()) {
        if (std::optional<Record> next = pull_()) {
            records_.push_back(std::move(*next));
        }
    }
    return records_.empty() ? nullptr : &records_.front();
}

bool MixedPageFiller::hasRecords() {
    return current() != nullptr;
}

// Must follow a non-null current(). The continuation takes the popped record's place at the front,
// so the next current() returns it before anything new is pulled.
void MixedPageFiller::finishCurrent(std::optional<Record> continuation, bool counted) {
    records_.pop_front();
    if (continuation) {
        records_.push_front(std::move(*continuation));
    }
    if (counted) {
        renderer_.countDrawnBlock(0.5);
    } else {
        // A split or a skip is not counted as a drawn block, but both written counts still rise by
        // one.
        renderer_.setAlreadyWritten(renderer_.alreadyWritten() + 1);
        renderer_.setTAlreadyWritten(renderer_.tAlreadyWritten() + 1);
    }
}

void MixedPageFiller::generatePDFWithFilePath(const QString& path) {
    renderer_.setGeneratedPDFs(renderer_.generatedPDFs() + 1);
    VelmoraLogger::log(QStringLiteral("generating pdf %1").arg(renderer_.generatedPDFs()),
                       Severity::Info);
    renderer_.beginPdfFile(path);
    // The page number and the written count restart with each file, while generatedPDFs numbers
    // files across the run.
    renderer_.setCurrentPage(0);
    renderer_.setAlreadyWritten(0);
    // A limit below 0 would begin no page and finish no record, so the run would never end;
    // such a limit holds one page per file.
    const qint64 limit = std::max<qint64>(0, MessagePdfRenderer::pageLimit());
    renderer_.setTextAlignment(textAlignmentFromPreferences());
    // The page count is tested before it is raised, so a limit L allows L+1 pages: with 2, pages
    // 1, 2 and 3 are begun. Records left over stay queued for the next file.
    while (hasRecords() && renderer_.currentPage() <= limit) {
        renderer_.beginPage();
        renderer_.setCurrentPage(renderer_.currentPage() + 1);
        canvas_.drawPageNumber(renderer_.currentPage());
        canvas_.drawBorder();
        const qint64 before = renderer_.alreadyWritten();
        drawText();
        // If the written count did not move while the page was drawn, the front record is taken as
        // stuck. It is logged and dropped uncounted, so the next page starts after it.
        Record* stuck = renderer_.alreadyWritten() == before ? current() : nullptr;
        if (stuck) {
            VelmoraLogger::log(
                QStringLiteral("Message %1 is giving problems!!!it's length is:%2\nSkipping")
                    .arg(renderer_.alreadyWritten())
                    .arg(stuck->value(kMessage).size()),
                Severity::Critical);
            finishCurrent(std::nullopt, false);
        }
    }
    renderer_.endPdfFile();
}

void MixedPageFiller::drawText() {
    VelmoraLogger::log(QStringLiteral("drawText begin"), Severity::Dev);
    float y = MessagePdfRenderer::kFirstY;
    try {
        // The page also ends on a PageFull or Continued outcome. After Continued, the continuation
        // is already at the front for the next page.
        while (y < MessagePdfRenderer::kEntryLimit) {
            Record* record = current();
            if (!record) {
                break;
            }
            const Outcome outcome = drawRecord(*record, y);
            if (outcome != Outcome::Finished) {
                break;
            }
            finishCurrent(std::nullopt, true);
        }
    } catch (const std::exception& e) {
        // An exception ends only this page's drawing; the page loop goes on and skips the front
        // record if nothing was written.
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
}

MixedPageFiller::Outcome MixedPageFiller::drawRecord(Record& record, float& y) {
    const MessagePdfRenderer::BlockStyle style = renderer_.blockStyle(
        record.value(QStringLiteral("date")), record.value(QStringLiteral("flag")),
        record.value(QStringLiteral("name")), record.contains(QStringLiteral("mms")));
    QString message;
    // A present key with a null value becomes an empty string, while an absent key leaves the
    // string null; subject is handled the same way.
    if (record.contains(kMessage)) {
        message = record.value(kMessage);
        if (message.isNull()) {
            message = QStringLiteral("");
        }
    }
    QString subject;
    if (record.contains(kSubject)) {
        subject = record.value(kSubject);
        if (subject.isNull()) {
            subject = QStringLiteral("");
        }
    }
    const QString body = MessagePdfRenderer::bodyText(message, subject);
    const PdfTextLayout header(style.header, style.headerFont, MessagePdfRenderer::kColumnWidth,
                               PdfTextAlignment::Left);
    const PdfTextLayout bodyLayout(body, renderer_.bodyFont(), MessagePdfRenderer::kColumnWidth,
                                   renderer_.bodyAlignment());
    const auto headerHeight = static_cast<float>(MessagePdfRenderer::heightOf(header));
    const auto bodyHeight = static_cast<float>(MessagePdfRenderer::heightOf(bodyLayout));
    // The header, both gaps and the body must end strictly above kBottomLimit; fits in split
    // applies the same bound to each candidate.
    if (y + headerHeight + kHeaderGap + bodyHeight + kBodyGap < MessagePdfRenderer::kBottomLimit) {
        drawHeaderAndPart(header, headerHeight, bodyLayout, bodyHeight, y, style.bodyColor);
        return record.contains(kAttachment) ? drawPicture(record, y) : Outcome::Finished;
    }
    // When even the header plus kHeaderRoomGap passes kHeaderRoomLimit, nothing of this block goes
    // on the page, and it is tried again at the top of the next one.
    if (y + headerHeight + kHeaderRoomGap > kHeaderRoomLimit) {
        VelmoraLogger::log(QStringLiteral("There's no space returning"), Severity::Info);
        return Outcome::PageFull;
    }
    // pageEmpty holds only while y is still kFirstY, that is, before anything is drawn on this
    // page; only then may split break inside a word.
    return split(record, body, header, headerHeight, style.bodyColor, y,
                 y == MessagePdfRenderer::kFirstY);
}

// Leaves y at the top of the next block: y + headerHeight + 1 + partHeight + 4.
void MixedPageFiller::drawHeaderAndPart(const PdfTextLayout& header, double headerHeight,
                                        const PdfTextLayout& part, double partHeight, float& y,
                                        const std::optional<QColor>& bodyColor) {
    renderer_.context().setFillColor(black());
    renderer_.drawLaidOut(header, y, headerHeight);
    y = static_cast<float>(y + headerHeight + kHeaderGap);
    if (bodyColor) {
        renderer_.context().setFillColor(*bodyColor);
    }
    renderer_.drawLaidOut(part, y, partHeight);
    y = static_cast<float>(y + partHeight + kBodyGap);
}

// Runs after the block's text is drawn, so a picture that does not fit is continued alone.
MixedPageFiller::Outcome MixedPageFiller::drawPicture(Record& record, float& y) {
    const QString path = record.value(kAttachment);
    const QImage image = MessagePdfRenderer::pictureWithContentsOfFile(path, nullptr);
    // An unloadable picture is logged by its path, and the record still counts as finished.
    if (image.isNull()) {
        VelmoraLogger::log(path, Severity::Severe);
        return Outcome::Finished;
    }
    VelmoraLogger::log(QStringLiteral("Drawing Image"), Severity::Dev);
    const float next = canvas_.drawImage(image, y);
    // A negative result is taken as the picture not being placed here. A continuation with empty
    // text and the same path goes to the front, so the next page draws only the picture.
    if (next < 0) {
        Record continuation = continuationOf(record, QStringLiteral(""), path);
        VelmoraLogger::log(QStringLiteral("Splitted a message"), Severity::Info);
        finishCurrent(std::move(continuation), false);
        return Outcome::Continued;
    }
    y = next;
    return Outcome::Finished;
}

// fits keeps the layout of each candidate it accepts, and a search raises its result only on
// success, so part holds the layout of the search's result whenever one fitted.
MixedPageFiller::Outcome MixedPageFiller::split(Record& record, const QString& body,
                                                const PdfTextLayout& header, double headerHeight,
                                                const std::optional<QColor>& bodyColor, float& y,
                                                bool pageEmpty) {
    const QFont font = renderer_.bodyFont();
    const PdfTextAlignment alignment = renderer_.bodyAlignment();
    // The layout of the last candidate that fitted (a search only moves up on success).
    std::unique_ptr<PdfTextLayout> part;
    double partHeight = 0;
    const auto fits = [&](const QString& candidate) {
        auto layout = std::make_unique<PdfTextLayout>(candidate, font,
                                                      MessagePdfRenderer::kColumnWidth, alignment);
        const double height = MessagePdfRenderer::heightOf(*layout);
        if (y + height + kHeaderGap + headerHeight + kBodyGap >= MessagePdfRenderer::kBottomLimit) {
            return false;
        }
        part = std::move(layout);
        partHeight = height;
        return true;
    };

    // Word by word the candidate " w1 w2 ..." grows until it no longer fits; the search finds
    // the same last fitting candidate with a few measurements instead of one per word.
    const QStringList words = wordsOf(body);
    // ends[n] - 1 is the length of the body prefix holding the first n words. For "a  b\tc" the
    // offsets are 0, 2, 3, 5 and 7, and ends[4] - 1 = 6 is the whole text.
    std::vector<qsizetype> ends(static_cast<std::size_t>(words.size()) + 1, 0);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        ends[at + 1] = ends[at] + 1 + words.at(i).size();
    }
    const auto candidate = [&](qsizetype n) {
        // Replacing tabs keeps the length, so the offsets in ends still index the body; n is at
        // least 1 here.
        QString text = QStringLiteral(" ") + body.left(ends[static_cast<std::size_t>(n)] - 1);
        return text.replace(u'\t', u' ');
    };
    const qsizetype count =
        largestFitting(words.size(), [&](qsizetype n) { return fits(candidate(n)); });

    qsizetype restFrom = 0;
    if (count == words.size()) {
        // Every word fits once the separators are single blanks: the whole text is drawn and
        // nothing is left to continue.
        drawHeaderAndPart(header, headerHeight, *part, partHeight, y, bodyColor);
        return record.contains(kAttachment) ? drawPicture(record, y) : Outcome::Finished;
    }
    if (count > 0) {
        // The rest starts after the last fitting word and its separator: with count 2 in the
        // example above, ends[2] is 3 and the rest is "b\tc".
        restFrom = ends[static_cast<std::size_t>(count)];
    } else {
        // With blocks already above on this page, the whole record moves to the top of the next
        // page.
        if (!pageEmpty) {
            return Outcome::PageFull;
        }
        // A word taller than a whole page (a long text without blanks, a long link) would
        // never fit anywhere: it is broken inside, the rest continued on the next page.
        const QString word = words.value(0);
        std::vector<qsizetype> boundaries;
        // Grapheme boundaries keep each user-perceived character whole. boundaries holds every end
        // offset after 0, so "abc" gives 1, 2 and 3, and -1 from toNextBoundary ends the loop.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        while (finder.toNextBoundary() > 0) {
            boundaries.push_back(finder.position());
        }
        const qsizetype k =
            largestFitting(static_cast<qsizetype>(boundaries.size()), [&](qsizetype n) {
                return fits(QStringLiteral(" ") +
                            word.left(boundaries[static_cast<std::size_t>(n) - 1]));
            });
        // Not even one character fits, so the page is given up. At the top of the next page the
        // same failure leaves that page unwritten, and the record is skipped.
        if (k == 0) {
            return Outcome::PageFull;
        }
        // Word 0 begins the body, so an offset within it is also an offset in the body.
        restFrom = boundaries[static_cast<std::size_t>(k) - 1];
    }
    drawHeaderAndPart(header, headerHeight, *part, partHeight, y, bodyColor);
    // The rest keeps its original separators. drawPicture was not reached, so any attachment goes
    // with the continuation.
    Record continuation =
        continuationOf(record, body.mid(restFrom), record.value(kAttachment, QString()));
    VelmoraLogger::log(QStringLiteral("Splitted a message(not image)"), Severity::Info);
    finishCurrent(std::move(continuation), false);
    return Outcome::Continued;
}

MixedPageFiller::Record MixedPageFiller::continuationOf(const Record& record,
                                                        const QString& message,
                                                        const QString& attachment) {
    // The copy keeps every other field, such as mms and attachment. Blanking the header fields and
    // replacing date and flag changes what blockStyle makes of the block.
    Record continuation = record;
    continuation.insert(QStringLiteral("date"), QString::fromLatin1(kContinuationHeader));
    continuation.insert(QStringLiteral("flag"), QStringLiteral("-1"));
    for (const char* key : {"address", "name", "simpledate", "subject"}) {
        continuation.insert(QString::fromLatin1(key), QStringLiteral(""));
    }
    continuation.insert(kMessage, message);
    // A null attachment inserts nothing, so the copied value stays.
    if (!attachment.isNull()) {
        continuation.insert(kAttachment, attachment);
    }
    return continuation;
}
