#pragma once

#include <QImage>
#include <QString>

// The drawing a run does on the export's pages. The product draws on the renderer
// (RendererCanvas); tests script it to see what a run draws and in which order.
class ExportCanvas {
public:
    virtual ~ExportCanvas() = default;
    // One message block; returns the next y, or exactly 40.0 when a new page was begun instead
    // of drawing.
    virtual float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                           const QString& name, const QString& subject, bool mms, float y) = 0;
    // Returns the next y, or -1 when less than half of the picture fits.
    virtual float drawImage(const QImage& image, float y) = 0;
    virtual void beginNewPage() = 0;
    // Draws the block at y, or at the top of the new page drawText began instead; returns where
    // the next block starts.
    float placeText(const QString& text, const QString& dateAndAddress, const QString& flag,
                    const QString& name, const QString& subject, bool mms, float y);
    // Draws the picture at y, or at the top of a new page when less than half of it fits there;
    // returns where the next block starts (the top of a page when it fits no fresh page either).
    float placeImage(const QImage& image, float y);
    virtual void drawPageNumber(qint64 pageNumber) = 0;
    virtual void drawBorder() = 0;
    // The name a block shows for an address.
    virtual QString getName(const QString& address) = 0;
};
