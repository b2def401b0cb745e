/*
 * Forwards each drawing call of ExportCanvas to the renderer, sending text blocks through the
 * styler so they take its look and names through the lookup.
 */
#include "engine/RendererCanvas.h"

#include "engine/BlockStyler.h"
#include "engine/MessagePdfRenderer.h"

#include <utility>

RendererCanvas::RendererCanvas(MessagePdfRenderer& renderer, const BlockStyler& styler,
                               NameLookup names)
    : renderer_(renderer), styler_(styler), names_(std::move(names)) {
}

float RendererCanvas::drawText(const QString& text, const QString& dateAndAddress,
                               const QString& flag, const QString& name, const QString& subject,
                               bool mms, float y) {
    // The styler draws on the renderer and gives back the y where the block ends.
    return styler_.drawText(renderer_, text, dateAndAddress, flag, name, subject, mms, y);
}

float RendererCanvas::drawImage(const QImage& image, float y) {
    return renderer_.drawImage(image, y);
}

void RendererCanvas::beginNewPage() {
    renderer_.beginNewPage();
}

void RendererCanvas::drawPageNumber(qint64 pageNumber) {
    renderer_.drawPageNumber(pageNumber);
}

void RendererCanvas::drawBorder() {
    renderer_.drawBorder();
}

QString RendererCanvas::getName(const QString& address) {
    // An empty lookup leaves the address as the name.
    return names_ ? names_(address) : address;
}
