#pragma once

#include "engine/ExportCanvas.h"
#include "engine/TextPieces.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class MessagePdfRenderer;
class TextLayout;

// Writes the records of a mixed-mode export into numbered PDF files: a page number and the frame
// on every page, blocks laid out like the streaming run's, but a text that does not fit is split
// at a word boundary and a picture of which less than half fits moves to the next page, each
// continued in a continuation record drawn next. Runs on the export worker.
//
// Records are pulled one at a time from the time line; the filler keeps only the record being
// drawn and the continuation it may have inserted. `alreadyWritten` counts the records finished
// in the open file, `tAlreadyWritten` those of the whole export, `extractionCounter` the messages
// taken up for drawing (all in the renderer).
class MixedPageFiller {
public:
    using Record = QMap<QString, QString>;
    using Pull = std::function<std::optional<Record>()>;
    using PictureLoader = std::function<QImage(const QString& path)>;

    static constexpr const char* kContinuationHeader = "CONTINUATION OF PRECEDENT MESSAGE";

    MixedPageFiller(MessagePdfRenderer& renderer, ExportCanvas& canvas, Pull pull);

    // Where pictures come from; by default each is loaded when it is drawn.
    void setPictureLoader(PictureLoader loader);

    // Bodies longer than wholeUpTo characters are laid out from a window of their start,
    // firstWindow characters at first (the defaults hold several pages).
    void setBodyWindow(qsizetype wholeUpTo, qsizetype firstWindow);
    // Characters of bodies handed to layout so far: a small multiple of those drawn, however
    // long a single message is.
    qint64 charactersLaidOut() const { return charactersLaidOut_; }

    // True while a record is left to draw.
    bool hasRecords();
    // Writes one file from the records left, up to the page limit plus one pages.
    void generatePDFWithFilePath(const QString& path);
    // Fills the current page with records, from the top.
    void drawText();

    // Body alignment from the preference "RTL": right when it is exactly "1".
    static std::int32_t textAlignmentFromPreferences();

private:
    enum class Outcome { Finished, Continued, PageFull };
    // A record waiting to be drawn; a continued part keeps the rest of its text as pieces of
    // the message's own strings instead of a copy in the record.
    struct Entry {
        Record record;
        std::optional<TextPieces> rest;
    };
    struct SplitPlan;

    Entry* current();
    // The record being drawn is done: its rest, if any, is the next record drawn.
    void finishCurrent(std::optional<Entry> continuation, bool counted);
    Outcome drawRecord(Entry& entry, float& y);
    Outcome drawPicture(const Record& record, float& y);
    // What of `body` fits below y. `body` may be the start of a longer text (`window`); the
    // plan then says whether it is the whole text's plan too.
    SplitPlan planSplit(const QString& body, const TextLayout& bodyLayout, bool bodyHasTab,
                        double headerHeight, float y, bool pageEmpty, bool window);
    Outcome split(Entry& entry, const TextPieces& body, SplitPlan& plan, const TextLayout& header,
                  double headerHeight, const std::optional<QColor>& bodyColor, float& y);
    void drawHeaderAndPart(const TextLayout& header, double headerHeight, const TextLayout& part,
                           double partHeight, float& y, const std::optional<QColor>& bodyColor);
    static Record continuationOf(const Record& record, const QString& message,
                                 const QString& attachment);

    MessagePdfRenderer& renderer_;
    ExportCanvas& canvas_;
    Pull pull_;
    PictureLoader loadPicture_;
    std::deque<Entry> records_;
    qsizetype wholeBodyUpTo_;
    qsizetype firstWindow_;
    qint64 charactersLaidOut_ = 0;
};
