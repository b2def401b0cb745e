#pragma once

#include "platform/pdf/PdfContentStream.h"
#include "platform/pdf/PdfGlyphRunWriter.h"
#include "platform/text/LineAlignment.h"

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QFont;
class QPainterPath;
class QPointF;
class QRectF;
class QString;
class PdfDocument;
class PdfEmbeddedFont;
class TextLayout;
using PangoFont = struct _PangoFont;

// The drawing of a file's pages, one after the other: a page's operators and graphics state,
// and what its resources name (a page names only what it uses). Units are PDF points from the
// top left corner, y growing downwards. Lives on the drawing thread, with the fonts of its
// font map.
class PdfPage {
public:
    // The page as it was drawn, for the file.
    struct Finished {
        QByteArray content; // operators, not yet compressed
        QByteArray resources;
        QSizeF size;
        bool translucent = false;
    };

    PdfPage();
    ~PdfPage();
    PdfPage(const PdfPage&) = delete;
    PdfPage& operator=(const PdfPage&) = delete;

    // The file the next pages are drawn into, until endFile().
    void startFile(PdfDocument& document);
    // Lets go of the file's fonts; drawing does nothing until the next file starts.
    void endFile();
    // Begins a page of that size. Colours and line width return to black and 1.
    void begin(const QSizeF& size);
    bool isOpen() const { return open_; }
    Finished finish();

    void setFillColor(const QColor& color) { fillColor_ = color; }
    void setStrokeColor(const QColor& color) { strokeColor_ = color; }
    void setLineWidth(qreal width) { lineWidth_ = width; }
    QColor fillColor() const { return fillColor_; }

    void strokeRect(const QRectF& rect);
    void fillRect(const QRectF& rect);
    void fillAndStrokePath(const QPainterPath& path);
    void drawText(const QString& text, const QRectF& rect, const QFont& font,
                  LineAlignment alignment);
    void drawTextLayout(const TextLayout& layout, const QPointF& topLeft, std::size_t first,
                        std::size_t count);
    // Places the file's picture object in rect.
    void drawPicture(int object, const QRectF& rect, bool translucent);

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

    QByteArray resources() const;
    void useFill();
    void useStroke();
    void useLineWidth();
    void useAlpha(qreal fill, qreal stroke);
    void writeColor(const QColor& color, const char* op);
    const FontUse& fontFor(const std::shared_ptr<PangoFont>& font);

    PdfDocument* document_ = nullptr;
    PdfContentStream content_;
    PdfGlyphRunWriter runWriter_{content_};
    std::unordered_map<PangoFont*, FontUse> fontUses_;
    bool open_ = false;
    QSizeF size_;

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
    std::map<std::pair<int, int>, int> pageAlphaStates_; // (fill, stroke) -> the file's index
};
