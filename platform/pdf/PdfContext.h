#pragma once

#include "platform/foundation/JobQueue.h"
#include "platform/text/LineAlignment.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QByteArray;
class QFile;
class QPainterPath;
class PdfContentStream;
class PdfEmbeddedFont;
class PdfGlyphRunWriter;
class PdfObjectWriter;
class TextLayout;
struct GlyphRun;
using PangoFont = struct _PangoFont;

// A PDF file being written, one page at a time: the phone's PDF graphics context. Units are PDF
// points, the origin is the top left corner of the page and y grows downwards. Text is written
// as real text with embedded font subsets, one show operator per run, and reads back exactly
// (every glyph maps to its characters, joined emoji and ligatures included). Use it on one
// thread at a time; any thread will do. Finished pages are deflated, and ended files written to
// their end, on threads of the context's own.
class PdfContext {
public:
    // Told on the thread that finished the file: error is empty when it was written whole, else
    // why it was not.
    using FileWritten = std::function<void(const QString& path, const QString& error)>;

    PdfContext();
    ~PdfContext();
    PdfContext(const PdfContext&) = delete;
    PdfContext& operator=(const PdfContext&) = delete;

    // US Letter, the page the phone's context uses when a file is begun with empty bounds.
    static QRectF defaultPageBounds() { return QRectF(0, 0, 612, 792); }

    // Creates (or replaces) the file at path. A context still open is ended first. False when
    // the file cannot be created; the context then stays closed and drawing does nothing.
    // Until it is written whole the file lies under a temporary name beside path (see
    // UnfinishedFiles); a file that cannot be written whole never appears under path.
    bool begin(const QString& path);
    // Begins the next page of the open file with the bounds' size. Colours and line width return
    // to black and 1 on every page.
    void beginPage(const QRectF& bounds = defaultPageBounds());
    // Finishes and closes the file, and waits until it and every file ended before it are
    // written. False when this file could not be written whole. Nothing happens when no file is
    // open.
    bool end();
    // Ends the open file and returns at once: the file is finished and closed on another
    // thread, which then calls written. One file finishes at a time, so ending the next one
    // waits for it. Nothing happens when no file is open.
    void endInBackground(FileWritten written = {});
    // Waits until every file ended so far is written and closed.
    void waitForFiles();
    // Drops the open file unfinished: it is removed, never put in place. Files ended before it
    // are still written.
    void discard();

    bool isOpen() const;
    bool hasPage() const;
    // Pages begun in the open (or last) file.
    int pageCount() const;
    QString path() const;

    void setFillColor(const QColor& color);
    void setStrokeColor(const QColor& color);
    void setLineWidth(qreal width);
    QColor fillColor() const { return fillColor_; }

    void strokeRect(const QRectF& rect);
    void fillRect(const QRectF& rect);
    void fillAndStrokePath(const QPainterPath& path);
    // Wrapped text in the fill colour; lines that do not fit into the rectangle's height are not
    // drawn.
    void drawText(const QString& text, const QRectF& rect, const QFont& font,
                  LineAlignment alignment = LineAlignment::Left);
    // Lines [first, first + count) of a laid-out text in the fill colour, the first one's top at
    // topLeft.y(); for text that continues on later pages.
    void drawTextLayout(const TextLayout& layout, const QPointF& topLeft, std::size_t first,
                        std::size_t count);
    void drawImage(const QImage& image, const QRectF& rect);
    // A JPEG picture placed as its own data (no second compression); decoded is the same
    // picture decoded, for the page's size and transparency.
    void drawJpeg(const QByteArray& jpeg, const QImage& decoded, const QRectF& rect);
    // The same, with the picture's size read from the JPEG data; decoded only when the data
    // cannot be placed as it is.
    void drawJpeg(const QByteArray& jpeg, const QRectF& rect);

private:
    struct FontUse {
        std::shared_ptr<PangoFont> font; // held so the key stays this font
        PdfEmbeddedFont* embedded = nullptr;
        qreal size = 0;
        // The font's own matrix: a slant or a stretch made for a style the font file lacks.
        qreal xx = 1;
        qreal yx = 0;
        qreal xy = 0;
        qreal yy = 1;
    };

    struct PendingPage {
        std::future<QByteArray> deflated; // the page's operators
        int contents = 0;
        int page = 0;
        int resources = 0;
        QByteArray newResources; // written with the page when no page before used the same
        QSizeF size;
        bool translucent = false;
    };

    // A file whose drawing is done, on its way to its end.
    struct EndingFile;

    void finishFile(FileWritten written, bool keep);
    void finishPage();
    void writePendingPage();
    static void writePage(PdfObjectWriter& writer, PendingPage& page, int pageTree);
    QByteArray pageResources() const;
    void useFill();
    void useStroke();
    void useLineWidth();
    void useAlpha(qreal fill, qreal stroke);
    void writeColor(const QColor& color, const char* op);
    const FontUse& fontFor(const std::shared_ptr<PangoFont>& font);
    void placePicture(int object, const QRectF& rect);
    bool drawJpegData(const QByteArray& jpeg, const QRectF& rect);

    std::unique_ptr<QFile> file_;
    std::unique_ptr<PdfObjectWriter> writer_;
    std::unique_ptr<PdfContentStream> content_;
    std::unique_ptr<PdfGlyphRunWriter> runWriter_;
    bool pageOpen_ = false;
    QSizeF pageSize_;
    QString path_;
    int pageCount_ = 0;
    int catalog_ = 0;
    int pageTree_ = 0;
    PendingPage pending_;
    std::vector<int> pages_;
    // Resource dictionaries written so far, shared by pages that name the same things.
    std::map<QByteArray, int> resourceObjects_;
    std::vector<std::unique_ptr<PdfEmbeddedFont>> fonts_;
    std::map<QByteArray, PdfEmbeddedFont*> fontsByFile_;
    std::unordered_map<PangoFont*, FontUse> fontUses_;
    std::map<std::pair<int, int>, int> alphaStates_; // (fill, stroke) in thousandths -> index

    JobQueue deflater_;
    // One file at a time: the next to end waits until the one before it is written.
    JobQueue finisher_{JobQueue::Pending::Run, 1};

    QColor fillColor_ = Qt::black;
    QColor strokeColor_ = Qt::black;
    qreal lineWidth_ = 1;
    // What the page's operators have set so far.
    QColor pageFill_;
    QColor pageStroke_;
    qreal pageLineWidth_ = 1;
    int pageFillAlpha_ = 1000;
    bool pageTranslucent_ = false;
    int pageStrokeAlpha_ = 1000;
    const PdfEmbeddedFont* textFont_ = nullptr;
    qreal textSize_ = 0;
    // What the page draws with, for its resources: a page names only these.
    std::vector<const PdfEmbeddedFont*> pageFonts_;
    std::vector<int> pagePictures_;
    std::vector<int> pageAlphaStates_;
};
