#include "engine/MixedPageFiller.h"

#include "engine/MessagePdfRenderer.h"
#include "platform/text/TextLayout.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {
constexpr double kHeaderGap = 1;
constexpr double kBodyGap = 2 + 2;
// A block whose header and a line of room do not reach this far gives up the page.
constexpr double kHeaderRoomLimit = 742;
constexpr double kHeaderRoomGap = 2 + 4;
// More than the width of a blank in the body font.
constexpr double kBlankAllowance = 12;
// Bodies up to this many characters are always laid out whole; longer ones from a window of
// their start first (several pages of text).
constexpr qsizetype kWholeBodyUpTo = 1 << 16;
constexpr qsizetype kFirstWindow = 1 << 15;

const QString kMessage = QStringLiteral("message");
const QString kSubject = QStringLiteral("subject");
const QString kAttachment = QStringLiteral("attachment");

QColor black() {
    return QColor::fromRgbF(0, 0, 0, 1);
}

// The largest n in [0, last] for which fits(n) holds, fits(0) taken as true and fits growing
// false with n (a longer text never measures shorter).
template <typename Fits> qsizetype largestFitting(qsizetype last, Fits fits) {
    qsizetype lo = 0;
    qsizetype hi = last;
    while (lo < hi) {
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

struct MixedPageFiller::SplitPlan {
    bool pageFull = false;
    // For a window of a longer text: the whole text's plan is this one.
    bool exact = true;
    // Every word fits once separators are single blanks: nothing is left to continue.
    bool everyWord = false;
    std::unique_ptr<TextLayout> wholeLayout;
    std::unique_ptr<TextLayout> own;
    const TextLayout* part = nullptr;
    std::size_t partLines = 0;
    qsizetype restFrom = 0;
};

MixedPageFiller::MixedPageFiller(MessagePdfRenderer& renderer, ExportCanvas& canvas, Pull pull)
    : renderer_(renderer), canvas_(canvas), pull_(std::move(pull)), wholeBodyUpTo_(kWholeBodyUpTo),
      firstWindow_(kFirstWindow) {
}

void MixedPageFiller::setBodyWindow(qsizetype wholeUpTo, qsizetype firstWindow) {
    wholeBodyUpTo_ = wholeUpTo;
    firstWindow_ = std::max<qsizetype>(firstWindow, 1);
}

void MixedPageFiller::setPictureLoader(PictureLoader loader) {
    loadPicture_ = std::move(loader);
}

std::int32_t MixedPageFiller::textAlignmentFromPreferences() {
    const QString rtl = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
                            ->valueForKey(QStringLiteral("RTL"));
    return rtl == QLatin1String("1") ? 2 : 0;
}

MixedPageFiller::Entry* MixedPageFiller::current() {
    if (records_.empty()) {
        if (std::optional<Record> next = pull_()) {
            // Messages are counted as they come up for drawing, as the streaming run counts
            // them; picture records and continued parts are not messages of their own.
            if (!next->contains(kAttachment)) {
                renderer_.setExtractionCounter(renderer_.extractionCounter() + 1);
            }
            records_.push_back(Entry{std::move(*next), std::nullopt});
        }
    }
    return records_.empty() ? nullptr : &records_.front();
}

bool MixedPageFiller::hasRecords() {
    return current() != nullptr;
}

void MixedPageFiller::finishCurrent(std::optional<Entry> continuation, bool counted) {
    records_.pop_front();
    if (continuation) {
        records_.push_front(std::move(*continuation));
    }
    if (counted) {
        renderer_.countDrawnBlock(0.5);
    } else {
        renderer_.setAlreadyWritten(renderer_.alreadyWritten() + 1);
        renderer_.setTAlreadyWritten(renderer_.tAlreadyWritten() + 1);
    }
}

void MixedPageFiller::generatePDFWithFilePath(const QString& path) {
    renderer_.setGeneratedPDFs(renderer_.generatedPDFs() + 1);
    VelmoraLogger::log(QStringLiteral("generating pdf %1").arg(renderer_.generatedPDFs()),
                       Severity::Info);
    renderer_.beginPdfFile(path);
    renderer_.setCurrentPage(0);
    renderer_.setAlreadyWritten(0);
    // A limit below 0 would begin no page and finish no record, so the run would never end;
    // such a limit holds one page per file.
    const qint64 limit = std::max<qint64>(0, MessagePdfRenderer::pageLimit());
    renderer_.setTextAlignment(textAlignmentFromPreferences());
    while (!renderer_.isStopped() && hasRecords() && renderer_.currentPage() <= limit) {
        renderer_.beginPage();
        renderer_.setCurrentPage(renderer_.currentPage() + 1);
        canvas_.drawPageNumber(renderer_.currentPage());
        canvas_.drawBorder();
        const qint64 before = renderer_.alreadyWritten();
        drawText();
        const Entry* stuck = renderer_.alreadyWritten() == before ? current() : nullptr;
        if (stuck) {
            VelmoraLogger::log(
                QStringLiteral("Message %1 is giving problems!!!it's length is:%2\nSkipping")
                    .arg(renderer_.alreadyWritten())
                    .arg(stuck->rest ? stuck->rest->size() : stuck->record.value(kMessage).size()),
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
        while (y < MessagePdfRenderer::kEntryLimit) {
            Entry* entry = current();
            if (!entry) {
                break;
            }
            const Outcome outcome = drawRecord(*entry, y);
            if (outcome != Outcome::Finished) {
                break;
            }
            finishCurrent(std::nullopt, true);
        }
    } catch (const std::exception& e) {
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
}

MixedPageFiller::Outcome MixedPageFiller::drawRecord(Entry& entry, float& y) {
    const Record& record = entry.record;
    // One pass over the record's keys instead of a lookup per key: this runs for every block.
    QString date;
    QString flag;
    QString name;
    QString message;
    QString subject;
    bool mms = false;
    bool picture = false;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const QString& key = it.key();
        if (key == QLatin1String("date")) {
            date = it.value();
        } else if (key == QLatin1String("flag")) {
            flag = it.value();
        } else if (key == QLatin1String("name")) {
            name = it.value();
        } else if (key == QLatin1String("mms")) {
            mms = true;
        } else if (key == kMessage) {
            // Present but null would read as missing.
            message = it.value().isNull() ? QStringLiteral("") : it.value();
        } else if (key == kSubject) {
            subject = it.value().isNull() ? QStringLiteral("") : it.value();
        } else if (key == kAttachment) {
            picture = true;
        }
    }
    const MessagePdfRenderer::BlockStyle style = renderer_.blockStyle(date, flag, name, mms);
    // The body as MessagePdfRenderer::bodyText makes it, in pieces.
    TextPieces body;
    if (!subject.isNull()) {
        body.append(subject);
        body.append(QStringLiteral("\n"));
    }
    if (entry.rest) {
        body.append(*entry.rest);
    } else {
        body.append(message.isNull() ? QStringLiteral(" ") : message);
    }
    // A long body is laid out from a window of its start: a page takes only a little of it, and
    // while what decides the page lies well inside the window, the page is the one the whole
    // body gives. Otherwise the window grows, up to the whole body. Carriage returns change
    // lengths as lines are laid out, so a body with any is always taken whole.
    const bool windowable = body.size() > wholeBodyUpTo_ && !body.containsCarriageReturn();
    const bool bodyHasTab = body.containsTab();
    for (qsizetype windowSize = firstWindow_;; windowSize *= 2) {
        const bool window = windowable && windowSize < body.size();
        const QString text = window ? body.left(windowSize) : body.toString();
        charactersLaidOut_ += text.size();
        MessagePdfRenderer::LaidOutBlock block = renderer_.layOutBlock(style, text);
        const TextLayout& header = *block.headerLayout;
        const TextLayout& bodyLayout = *block.bodyLayout;
        if (window && bodyLayout.isComplete()) {
            continue;
        }
        const auto headerHeight = static_cast<float>(MessagePdfRenderer::heightOf(header));
        const auto bodyHeight = static_cast<float>(MessagePdfRenderer::heightOf(bodyLayout));
        if (y + headerHeight + kHeaderGap + bodyHeight + kBodyGap <
            MessagePdfRenderer::kBottomLimit) {
            drawHeaderAndPart(header, headerHeight, bodyLayout, bodyHeight, y, style.bodyColor);
            return picture ? drawPicture(record, y) : Outcome::Finished;
        }
        Outcome outcome = Outcome::PageFull;
        if (y + headerHeight + kHeaderRoomGap > kHeaderRoomLimit) {
            VelmoraLogger::log(QStringLiteral("There's no space returning"), Severity::Info);
        } else {
            SplitPlan plan = planSplit(text, bodyLayout, bodyHasTab, headerHeight, y,
                                       y == MessagePdfRenderer::kFirstY, window);
            if (!plan.exact) {
                continue;
            }
            outcome = split(entry, body, plan, header, headerHeight, style.bodyColor, y);
        }
        if (outcome == Outcome::PageFull) {
            // The same record begins the next page.
            renderer_.keepForNextPage(std::move(block));
        }
        return outcome;
    }
}

void MixedPageFiller::drawHeaderAndPart(const TextLayout& header, double headerHeight,
                                        const TextLayout& part, double partHeight, float& y,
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

MixedPageFiller::Outcome MixedPageFiller::drawPicture(const Record& record, float& y) {
    const QString path = record.value(kAttachment);
    const QImage image = loadPicture_
                             ? loadPicture_(path)
                             : MessagePdfRenderer::pictureWithContentsOfFile(path, nullptr);
    if (image.isNull()) {
        VelmoraLogger::log(path, Severity::Severe);
        return Outcome::Finished;
    }
    VelmoraLogger::log(QStringLiteral("Drawing Image"), Severity::Dev);
    const float next = canvas_.drawImage(image, y);
    if (next < 0) {
        Entry continuation{continuationOf(record, QStringLiteral(""), path), std::nullopt};
        VelmoraLogger::log(QStringLiteral("Splitted a message"), Severity::Info);
        finishCurrent(std::move(continuation), false);
        return Outcome::Continued;
    }
    y = next;
    return Outcome::Finished;
}

MixedPageFiller::SplitPlan MixedPageFiller::planSplit(const QString& body,
                                                      const TextLayout& bodyLayout, bool bodyHasTab,
                                                      double headerHeight, float y, bool pageEmpty,
                                                      bool window) {
    SplitPlan plan;
    // The candidate is built word by word, each word after one blank (the first one too), and
    // grows until it no longer fits. Its words keep their places, so the whole candidate
    // " w1 w2 ..." is laid out once: word wrapping never moves an earlier line when words are
    // added, so the candidate of the first n words measures as the lines up to its last word.
    const qsizetype wordCount = body.count(u' ') + body.count(u'\t') + 1;
    // ends[n]: the length of the candidate of the first n words, also where the rest begins.
    std::vector<qsizetype> ends;
    ends.reserve(static_cast<std::size_t>(wordCount) + 1);
    ends.push_back(0);
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) == u' ' || body.at(i) == u'\t') {
            ends.push_back(i + 1);
        }
    }
    ends.push_back(body.size() + 1);
    QString whole = QStringLiteral(" ") + body;
    whole.replace(u'\t', u' ');
    const QFont font = renderer_.bodyFont();
    const LineAlignment alignment = renderer_.bodyAlignment();
    // Without tabs the candidate is the body after one blank; when the body's first line has
    // room for that blank, the candidate breaks into the same lines, so the body's layout
    // serves (its characters one place earlier) and is drawn without the blank.
    const bool bodyLinesServe =
        !bodyHasTab && !bodyLayout.lines().empty() &&
        bodyLayout.lines().front().width + kBlankAllowance <= MessagePdfRenderer::kColumnWidth;
    const double room = MessagePdfRenderer::kBottomLimit - y - kHeaderGap - headerHeight - kBodyGap;
    const auto fitsIn = [&](double height) {
        return height < room;
    };
    const auto fittingLines = [&](const TextLayout& laidOut) {
        std::size_t n = 0;
        while (n < laidOut.lines().size() && fitsIn(laidOut.heightOfLines(0, n + 1))) {
            ++n;
        }
        return n;
    };
    std::unique_ptr<TextLayout>& wholeLayout = plan.wholeLayout;
    qsizetype laidOutSize = body.size();
    if (!bodyLinesServe) {
        // Only the lines that can fit on this page count. By the rule above, the candidate of
        // the words up to a few lines past them breaks into the same lines there, so the rest
        // of a long text is not laid out. The body's layout tells where that is when it kept
        // the text's characters (so the candidate keeps them too).
        const std::size_t bodyFit = fittingLines(bodyLayout);
        constexpr std::size_t kLinesPast = 3;
        if (bodyLayout.text().size() == body.size() &&
            bodyLayout.lines().size() > bodyFit + kLinesPast) {
            const TextLayout::Line& past = bodyLayout.lines()[bodyFit + kLinesPast - 1];
            const qsizetype from = past.start + past.length + 1;
            const auto end = std::lower_bound(ends.begin(), ends.end(), from);
            // In a window, a blank past its end may be where the whole text's candidate ends.
            if (window && (end == ends.end() || *end >= whole.size())) {
                plan.exact = false;
                return plan;
            }
            if (end != ends.end() && *end < whole.size()) {
                auto prefix = std::make_unique<TextLayout>(
                    whole.left(*end), font, MessagePdfRenderer::kColumnWidth, alignment);
                // Its last line may still change with the words after it.
                if (prefix->text().size() == *end &&
                    prefix->lines().size() >= fittingLines(*prefix) + 2) {
                    laidOutSize = *end;
                    wholeLayout = std::move(prefix);
                }
            }
        }
        if (!wholeLayout) {
            laidOutSize = whole.size();
            // Only its first page of lines is looked at.
            wholeLayout = std::make_unique<TextLayout>(
                whole, font, MessagePdfRenderer::kColumnWidth, alignment, true,
                2 * MessagePdfRenderer::kMeasureHeight);
            if (window && wholeLayout->isComplete()) {
                plan.exact = false;
                return plan;
            }
        }
    }
    const TextLayout& layout = bodyLinesServe ? bodyLayout : *wholeLayout;
    const qsizetype shift = bodyLinesServe ? 1 : 0;

    // The layout's characters are the text's own unless it dropped carriage returns or put
    // marks for characters no font has; then positions are found by measuring candidates.
    const bool positionsHold = layout.text().size() == laidOutSize;
    // Measuring candidates would search the words of the window only.
    if (window && !positionsHold) {
        plan.exact = false;
        return plan;
    }
    const qsizetype words = static_cast<qsizetype>(ends.size()) - 1;
    std::unique_ptr<TextLayout>& own = plan.own;
    const auto measuredFits = [&](const QString& candidate) {
        // Taller than the measuring box is too tall: no need to lay out more.
        auto measured =
            std::make_unique<TextLayout>(candidate, font, MessagePdfRenderer::kColumnWidth,
                                         alignment, true, MessagePdfRenderer::kMeasureHeight);
        if (!fitsIn(MessagePdfRenderer::heightOf(*measured))) {
            return false;
        }
        own = std::move(measured);
        return true;
    };

    const std::size_t lines = fittingLines(layout);
    qsizetype lineEnd =
        lines == 0 ? 0 : layout.lines()[lines - 1].start + layout.lines()[lines - 1].length + shift;
    // Past the window's last blank, words may end elsewhere in the whole text.
    if (window && lineEnd >= body.size()) {
        plan.exact = false;
        return plan;
    }
    // Words whose last character lies on the fitting lines.
    auto count = static_cast<qsizetype>(std::upper_bound(ends.begin() + 1, ends.end(), lineEnd) -
                                        (ends.begin() + 1));
    if (!positionsHold) {
        count = largestFitting(words, [&](qsizetype n) {
            return measuredFits(whole.left(ends[static_cast<std::size_t>(n)]));
        });
    }

    // The part drawn: the fitting lines themselves when it ends with them, else laid out alone.
    const TextLayout* part = &layout;
    std::size_t partLines = lines;
    qsizetype restFrom = 0;
    if (count > 0) {
        const qsizetype partEnd = ends[static_cast<std::size_t>(count)];
        restFrom = partEnd;
        if (positionsHold && count < words && lineEnd != partEnd && lineEnd != partEnd + 1) {
            // Words broken across lines by a line break of their own: measured as they are.
            while (count > 0 && !measuredFits(whole.left(ends[static_cast<std::size_t>(count)]))) {
                --count;
            }
            restFrom = ends[static_cast<std::size_t>(count)];
        }
        if (own && count > 0) {
            part = own.get();
            partLines = own->lines().size();
        }
    }
    if (count == 0) {
        if (!pageEmpty || lines == 0) {
            plan.pageFull = true;
            return plan;
        }
        // A word taller than a whole page (a long text without blanks, a long link) would
        // never fit anywhere: it is broken where its lines break, the rest continued on the
        // next page.
        part = &layout;
        partLines = lines;
        if (!positionsHold) {
            // Measured character by character (whole characters, never half a pair).
            std::vector<qsizetype> cuts;
            for (qsizetype i = 0; i < ends[1] - 1; ++i) {
                if (!body.at(i).isHighSurrogate()) {
                    cuts.push_back(i + 1);
                }
            }
            const qsizetype k =
                largestFitting(static_cast<qsizetype>(cuts.size()), [&](qsizetype n) {
                    return measuredFits(QStringLiteral(" ") +
                                        body.left(cuts[static_cast<std::size_t>(n) - 1]));
                });
            if (k == 0 || !own) {
                plan.pageFull = true;
                return plan;
            }
            part = own.get();
            partLines = own->lines().size();
            lineEnd = cuts[static_cast<std::size_t>(k) - 1] + 1;
        }
        restFrom = lineEnd - 1;
        // Line breaks alone are no progress: the continuation would begin with one again.
        if (body.left(restFrom).trimmed().isEmpty()) {
            plan.pageFull = true;
            return plan;
        }
    }
    plan.part = part;
    plan.partLines = partLines;
    plan.restFrom = restFrom;
    plan.everyWord = count == words;
    return plan;
}

MixedPageFiller::Outcome MixedPageFiller::split(Entry& entry, const TextPieces& body,
                                                SplitPlan& plan, const TextLayout& header,
                                                double headerHeight,
                                                const std::optional<QColor>& bodyColor, float& y) {
    if (plan.pageFull) {
        return Outcome::PageFull;
    }
    const Record& record = entry.record;
    const double partHeight = plan.part->heightOfLines(0, plan.partLines);
    drawHeaderAndPart(header, headerHeight, *plan.part, partHeight, y, bodyColor);
    if (plan.everyWord) {
        // Every word fits once the separators are single blanks: the whole text is drawn and
        // nothing is left to continue.
        return record.contains(kAttachment) ? drawPicture(record, y) : Outcome::Finished;
    }
    Entry continuation{
        continuationOf(record, QStringLiteral(""), record.value(kAttachment, QString())),
        body.mid(plan.restFrom)};
    VelmoraLogger::log(QStringLiteral("Splitted a message(not image)"), Severity::Info);
    finishCurrent(std::move(continuation), false);
    return Outcome::Continued;
}

MixedPageFiller::Record MixedPageFiller::continuationOf(const Record& record,
                                                        const QString& message,
                                                        const QString& attachment) {
    Record continuation = record;
    continuation.insert(QStringLiteral("date"), QString::fromLatin1(kContinuationHeader));
    continuation.insert(QStringLiteral("flag"), QStringLiteral("-1"));
    for (const char* key : {"address", "name", "simpledate", "subject"}) {
        continuation.insert(QString::fromLatin1(key), QStringLiteral(""));
    }
    continuation.insert(kMessage, message);
    if (!attachment.isNull()) {
        continuation.insert(kAttachment, attachment);
    }
    return continuation;
}
