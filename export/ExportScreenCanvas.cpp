/*
 * Adapts the export screen to the run's Canvas interface. Each drawing, paging and naming call
 * goes unchanged to the screen's operation of the same name, and that operation's result is
 * returned. The screen is held by reference, so it has to outlive the canvas.
 */
#include "export/ExportScreenCanvas.h"

#include "export/FasterMessagesViewController.h"

float ExportScreenCanvas::drawText(const QString& text, const QString& dateAndAddress,
                                   const QString& flag, const QString& name, const QString& subject,
                                   bool mms, float y) {
    return screen_.drawText(text, dateAndAddress, flag, name, subject, mms, y);
}

float ExportScreenCanvas::drawImage(const QImage& image, float y) {
    return screen_.drawImage(image, y);
}

void ExportScreenCanvas::beginNewPage() {
    screen_.beginNewPage();
}

void ExportScreenCanvas::drawPageNumber(qint64 pageNumber) {
    screen_.drawPageNumber(pageNumber);
}

void ExportScreenCanvas::drawBorder() {
    screen_.drawBorder();
}

QString ExportScreenCanvas::getName(const QString& address) {
    return screen_.getName(address);
}
