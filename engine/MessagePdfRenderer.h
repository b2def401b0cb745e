#pragma once

#include "engine/ExportMembers.h"
#include "platform/pdf/PdfContext.h"
#include "platform/text/LineAlignment.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

// The PDF pages of an export: page geometry, message blocks, pictures, page numbers, the frame
// and the roll-over to the next page and the next numbered file. Widget-free; it runs on the
// export worker while the screen's interface lives on the interface thread.
//
// The export worker owns the renderer (one per export screen); the runs draw on it through a
// canvas, on the worker thread. It holds the worker's copies of the screen's drawing members
// (read and written through the accessors below): of MessagesViewController `alreadyWritten`,
// `tAlreadyWritten`, `totalMessages`, `generatedPDFs`, `iMsgRecColor`, `iMsgSentColor`,
// `smsRecColor`, `smsSentColor`, `size` and `textAlignment`; of FasterMessagesViewController
// `extractionCounter` and `currentPage`; and the open PDF file context. The screen gets `size`
// from them at Generate and the others back at the run's end, never by reading them here.
class TextLayout;

class MessagePdfRenderer {
public:
    // Page geometry, in PDF points, origin top left.
    static constexpr double kPageWidth = 612;
    static constexpr double kPageHeight = 792;
    static constexpr double kColumnX = 6;
    // Text is wrapped 4 points inside the frame's right edge (as far in as it starts from the
    // left one): at the full 606 a full line ran past the frame's stroke.
    static constexpr double kColumnWidth = 600;
    static constexpr double kMeasureHeight = 786;
    static constexpr float kFirstY = 40.0f;
    static constexpr double kBottomLimit = 752;
    static constexpr double kEntryLimit = 746;

    // The header and body colour that a block's flag code selects.
    struct BlockStyle {
        QString header;
        QFont headerFont;
        std::optional<QColor> bodyColor; // none: the body stays black
    };

    // How a block that runs out of room gets its next page: through beginNewPage() (counted,
    // may start the next file) or as a plain page of the open file (not counted).
    enum class PageBreak { Numbered, Raw };

    // A block's header and body laid out in the column. Laying out is the largest cost of a
    // block, so one layout serves both measuring and drawing, and a block that did not fit on
    // its page is kept, laid out, for its try on the next one.
    struct LaidOutBlock {
        QString header;
        QFont headerFont;
        QString body;
        QFont bodyFont;
        LineAlignment alignment = LineAlignment::Left;
        std::shared_ptr<const TextLayout> headerLayout;
        std::shared_ptr<const TextLayout> bodyLayout;
    };

    MessagePdfRenderer();
    ~MessagePdfRenderer();
    MessagePdfRenderer(const MessagePdfRenderer&) = delete;
    MessagePdfRenderer& operator=(const MessagePdfRenderer&) = delete;

    // --- Files and pages ---
    PdfContext& context() { return context_; }
    // Opens a PDF file context on path (empty bounds: US Letter pages).
    bool beginPdfFile(const QString& path);
    // Begins a page (0, 0, 612, 792) in the open file; counts nothing.
    void beginPage();
    // Ends the open file: at once when files end in the background, else once it is written.
    void endPdfFile();
    // Files ended from now on are written to their end beside the drawing of the next one;
    // whatever reads them waits for waitForFiles() first.
    void setFilesEndInBackground(bool background);
    // Waits until every ended file is written. Gives why the first one that could not be
    // written whole failed since the last call, or nothing when all were.
    QString waitForFiles();
    // A new run: no failure, not stopped, no file written yet.
    void startRun();
    // Stops the run: no file is begun any more and the open one is dropped when it ends. A
    // file that cannot be created or written whole stops the run by itself. Any thread.
    void stop();
    bool isStopped() const { return stopped_.load(); }
    // Why the run's first file that could not be created or written whole failed, or nothing.
    QString firstFailure();
    // The files dropped unfinished because the run had stopped.
    QStringList droppedFiles();
    // The files of the run written whole and in place (those after a failed one are removed).
    qint64 filesWrittenWhole() const { return filesWritten_.load(); }
    // Called with the path of each file ended after it was opened, once it is written whole, on
    // the thread that wrote it; handlers set later do not see files ended before.
    void setFileEndedHandler(std::function<void(const QString&)> handler);
    // The start of a streaming or WhatsApp run: opens file 0, `generatedPDFs` = 1, begins its
    // first page with `currentPage` 1 and draws page number 1 and the frame. False when file 0
    // could not be opened (the run then stops, and says why at its end).
    bool beginFirstFile();
    // The next page, or, once `currentPage` has passed the "maxPages" limit, the next numbered
    // file and its first page. Draws neither page number nor frame.
    void beginNewPage();

    // --- Drawing (on the current page) ---
    // One message block. text: null QString for none (drawn as " "); subject: null QString for
    // none, an empty one is present. Returns the y where the next block starts, or exactly 40.0
    // when it began a new page instead of drawing; the caller then draws the block again at
    // 40.0. A block taller than an empty page is drawn across pages at its second try.
    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString& subject, bool mms, float y);
    // A block of any source under the same contract; counts it and reports progress.
    float drawBlock(const BlockStyle& style, const QString& body, float y, PageBreak pageBreak);
    // The picture centred below y, scaled down and re-encoded as JPEG. Returns y + drawn height
    // + 6, y + 6 for a null picture, or -1.0 without drawing when less than half of it fits.
    float drawImage(const QImage& image, float y);
    void drawPageNumber(qint64 pageNumber);
    void drawBorder();
    void drawLine();
    // "%@.%d": the date as "yyMMddHHmmss" and a random number below 1000.
    static QString makeUniqueString();

    // --- Block parts, for block drawing of other sources ---
    // The block laid out in the body font and alignment: the kept one when it is the same
    // block, else laid out now (a header like the last one laid out reuses its layout).
    LaidOutBlock layOutBlock(const BlockStyle& style, const QString& body);
    // Keeps a block that did not fit for its next try; the next file drops it.
    void keepForNextPage(LaidOutBlock block);
    BlockStyle blockStyle(const QString& dateAndAddress, const QString& flag, const QString& name,
                          bool mms) const;
    // The message text (" " when null), preceded by the subject and a line break when present.
    static QString bodyText(const QString& text, const QString& subject);
    QFont bodyFont() const;
    // The body alignment that `textAlignment` selects.
    LineAlignment bodyAlignment() const;
    // The measured height of a text laid out in the column: at most the measuring box's.
    static double heightOf(const TextLayout& layout);
    // The lines of a text laid out in the column that fit into height, the first one's top at
    // y, in the fill colour.
    void drawLaidOut(const TextLayout& layout, double y, double height);
    // Counts a drawn block; every 30th hands the progress fraction to the progress handler on
    // the interface thread and waits, every 500th pauses the worker for pauseSeconds.
    void countDrawnBlock(double pauseSeconds = 0.2);
    // Set by the worker; called with tAlreadyWritten / totalMessages, waiting until it has run.
    void setProgressHandler(std::function<void(float)> handler);
    // How long this run's worker has waited for the progress handler, over how many steps.
    struct ProgressWait {
        double seconds = 0;
        qint64 steps = 0;
    };
    ProgressWait progressWait() const { return progressWait_; }

    // --- Preferences ---
    // The four body colours from "smsreccolor", "smssentcolor", "imsgreccolor",
    // "imsgsentcolor", read afresh.
    void loadColors();
    // A colour triple ("r g b", each 0..1) as a drawing colour; a null text is black.
    static QColor colorFromTriple(const QString& triple);
    // "maxPages" read as a whole number (0 when missing or not a number).
    static qint64 pageLimit();
    // The leading decimal integer of a text, after blanks, with an optional sign; 0 otherwise.
    static qint64 integerValue(const QString& text);
    // Loads a picture from a file, turned upright; null when nothing can be loaded.
    static QImage imageWithContentsOfFile(const QString& path);
    // The same picture for drawImage, decoded smaller when that draws it at the same size and
    // place; sourceSize (optional) receives the size of the full upright picture.
    static QImage pictureWithContentsOfFile(const QString& path, QSize* sourceSize);

    // --- The worker's copies of the export screen's members ---
    const ExportMembers& members() const { return members_; }
    qint64 alreadyWritten() const { return members_.alreadyWritten; }
    void setAlreadyWritten(qint64 value) { members_.alreadyWritten = value; }
    qint64 tAlreadyWritten() const { return members_.tAlreadyWritten; }
    void setTAlreadyWritten(qint64 value) { members_.tAlreadyWritten = value; }
    qint64 totalMessages() const { return members_.totalMessages; }
    void setTotalMessages(qint64 value) { members_.totalMessages = value; }
    qint64 extractionCounter() const { return members_.extractionCounter; }
    void setExtractionCounter(qint64 value) { members_.extractionCounter = value; }
    qint64 generatedPDFs() const { return members_.generatedPDFs; }
    void setGeneratedPDFs(qint64 value) { members_.generatedPDFs = value; }
    qint64 currentPage() const { return members_.currentPage; }
    void setCurrentPage(qint64 value) { members_.currentPage = value; }
    float size() const { return members_.size; }
    void setSize(float value) { members_.size = value; }
    std::int32_t textAlignment() const { return members_.textAlignment; }
    void setTextAlignment(std::int32_t value) { members_.textAlignment = value; }
    // Colours: an invalid QColor is a cleared member.
    QColor smsRecColor() const { return members_.smsRecColor; }
    void setSmsRecColor(const QColor& color) { members_.smsRecColor = color; }
    QColor smsSentColor() const { return members_.smsSentColor; }
    void setSmsSentColor(const QColor& color) { members_.smsSentColor = color; }
    QColor iMsgRecColor() const { return members_.iMsgRecColor; }
    void setIMsgRecColor(const QColor& color) { members_.iMsgRecColor = color; }
    QColor iMsgSentColor() const { return members_.iMsgSentColor; }
    void setIMsgSentColor(const QColor& color) { members_.iMsgSentColor = color; }

private:
    void breakPage(PageBreak pageBreak);
    // Keeps the first failure of the run and stops it.
    void recordFailure(const QString& reason);
    // Layouts stay on the thread that made them: kept ones are dropped when another thread draws.
    void keepLayoutsOfThisThread();
    float drawAcrossPages(const BlockStyle& style, const QString& body, double headerHeight,
                          double y, PageBreak pageBreak);

    PdfContext context_;
    // A block that did not fit on its page: the caller draws it again on the next page.
    std::optional<LaidOutBlock> pendingBlock_;
    std::thread::id layoutsThread_;
    // Page numbers laid out: every file numbers its pages from 1 again.
    std::unordered_map<qint64, std::shared_ptr<const TextLayout>> pageNumbers_;
    // The header laid out last: a run of continued parts repeats one header.
    QString lastHeader_;
    QFont lastHeaderFont_;
    std::shared_ptr<const TextLayout> lastHeaderLayout_;
    std::function<void(float)> progressHandler_;
    ProgressWait progressWait_;
    std::function<void(const QString&)> fileEndedHandler_;
    QString openPath_;
    bool filesEndInBackground_ = false;
    std::mutex failureLock_;
    QString fileFailure_; // written by the thread that ends files
    QString firstFailure_;
    QStringList droppedFiles_;
    std::atomic<bool> stopped_ = false;
    std::atomic<qint64> filesWritten_ = 0;
    ExportMembers members_;
};
