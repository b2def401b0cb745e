#include "engine/ExportCanvas.h"

#include "engine/MessagePdfRenderer.h"

float ExportCanvas::placeImage(const QImage& image, float y) {
    float next = drawImage(image, y);
    if (next < 0) {
        beginNewPage();
        next = drawImage(image, MessagePdfRenderer::kFirstY);
    }
    return next < 0 ? MessagePdfRenderer::kFirstY : next;
}
