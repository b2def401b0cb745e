#pragma once

#include "engine/StreamingExportRun.h"

class FasterMessagesViewController;

// Lets a run draw through the export screen's own (overridable) operations, so a screen that
// draws its blocks or looks up names its own way keeps doing so.
class ExportScreenCanvas : public StreamingExportRun::Canvas {
public:
    explicit ExportScreenCanvas(FasterMessagesViewController& screen) : screen_(screen) {}
    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString& subject, bool mms, float y) override;
    float drawImage(const QImage& image, float y) override;
    void beginNewPage() override;
    void drawPageNumber(qint64 pageNumber) override;
    void drawBorder() override;
    QString getName(const QString& address) override;

private:
    FasterMessagesViewController& screen_;
};
