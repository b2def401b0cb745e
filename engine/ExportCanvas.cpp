/*
 * Places blocks and pictures through the subclass's drawing calls, trying once more at the top of
 * a new page when the first attempt reports no room.
 */
#include "engine/ExportCanvas.h"

#include "engine/MessagePdfRenderer.h"

float ExportCanvas::placeText(const QString& text, const QString& dateAndAddress,
                               const QString& flag, const QString& name, const QString& subject,
                               bool mms, float y) {
    const float next = drawText(text, dateAndAddress, flag, name, subject, mms, y);
    // kFirstY doubles as drawText's new-page signal, so a result equal to it means nothing was
    // drawn and the block is drawn again at the top.
    if (next != MessagePdfRenderer::kFirstY) {
        return next;
    }
    return drawText(text, dateAndAddress, flag, name, subject, mms, MessagePdfRenderer::kFirstY);
}

float ExportCanvas::placeImage(const QImage& image, float y) {
    float next = drawImage(image, y);
    if (next < 0) {
        beginNewPage();
        next = drawImage(image, MessagePdfRenderer::kFirstY);
    }
    // A second failure returns kFirstY rather than -1, so the caller's y stays on the fresh page.
    return next < 0 ? MessagePdfRenderer::kFirstY : next;
}
