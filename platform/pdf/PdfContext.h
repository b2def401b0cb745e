#pragma once

#include "platform/pdf/PdfTextAlignment.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QByteArray;
class QFile;
class QPainterPath;
class PdfTextLayout;
using cairo_t = struct _cairo;
using cairo_surface_t = struct _cairo_surface;

// A PDF file being written, one page at a time: the phone's PDF graphics context. Units are PDF
// points, the origin is the top left corner of the page and y grows downwards. Text is written
// as real text with embedded font subsets, one show operator per run, and reads back exactly
// (every glyph maps to its characters, joined emoji and ligatures included). Use it on one
// thread at a time; any thread will do.
class PdfContext {
public:
    PdfContext();
    ~PdfContext();
    PdfContext(const PdfContext&) = delete;
    PdfContext& operator=(const PdfContext&) = delete;

    // US Letter, the page the phone's context uses when a file is begun with empty bounds.
    static QRectF defaultPageBounds() { return QRectF(0, 0, 612, 792); }

    // Creates (or replaces) the file at path. A context still open is ended first. False when
    // the file cannot be created; the context then stays closed and drawing does nothing.
    bool begin(const QString& path);
    // Begins the next page of the open file with the bounds' size. Colours and line width return
    // to black and 1 on every page.
    void beginPage(const QRectF& bounds = defaultPageBounds());
    // Finishes and closes the file. Nothing happens when no file is open.
    void end();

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
                  PdfTextAlignment alignment = PdfTextAlignment::Left);
    // Lines [first, first + count) of a laid-out text in the fill colour, the first one's top at
    // topLeft.y(); for text that continues on later pages.
    void drawTextLayout(const PdfTextLayout& layout, const QPointF& topLeft, std::size_t first,
                        std::size_t count);
    void drawImage(const QImage& image, const QRectF& rect);
    // A JPEG picture placed as its own data (no second compression); decoded is the same
    // picture decoded, for the page's size and transparency.
    void drawJpeg(const QByteArray& jpeg, const QImage& decoded, const QRectF& rect);

private:
    void resetGraphicsState();
    void setSource(const QColor& color);
    void paintPicture(cairo_surface_t* picture, const QRectF& rect);

    std::unique_ptr<QFile> file_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
    QString path_;
    int pageCount_ = 0;
    QColor fillColor_ = Qt::black;
    QColor strokeColor_ = Qt::black;
    qreal lineWidth_ = 1;
};
