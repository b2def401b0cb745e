#pragma once

#include "platform/foundation/JobQueue.h"
#include "platform/pdf/PdfPage.h"
#include "platform/text/LineAlignment.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class QByteArray;
class QPainterPath;
class PdfDocument;
class TextLayout;

// A PDF file being written, one page at a time: the phone's PDF graphics context. Units are PDF
// points, the origin is the top left corner of the page and y grows downwards. Text is written
// as real text with embedded font subsets, one show operator per run, and reads back exactly
// (every glyph maps to its characters, joined emoji and ligatures included). Use it on one
// thread at a time; any thread will do. Finished pages are deflated, and ended files written to
// their end, on threads of the context's own. The file's objects are a PdfDocument's, the
// drawing of its pages a PdfPage's.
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
    QColor fillColor() const { return page_.fillColor(); }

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
    void finishFile(FileWritten written, bool keep);
    void finishPage();
    bool drawJpegData(const QByteArray& jpeg, const QRectF& rect);

    std::unique_ptr<PdfDocument> document_; // the open file
    PdfPage page_;
    QString path_;
    int pageCount_ = 0;

    JobQueue deflater_;
    // One file at a time: the next to end waits until the one before it is written.
    JobQueue finisher_{JobQueue::Pending::Run, 1};
};
