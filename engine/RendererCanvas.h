#pragma once

#include "engine/ExportCanvas.h"

#include <functional>

class BlockStyler;
class MessagePdfRenderer;

// A run's drawing on the renderer, its blocks in the look of the styler handed in and their
// names from the lookup handed in. Export worker only.
class RendererCanvas : public ExportCanvas {
public:
    using NameLookup = std::function<QString(const QString& address)>;

    RendererCanvas(MessagePdfRenderer& renderer, const BlockStyler& styler, NameLookup names);

    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString& subject, bool mms, float y) override;
    float drawImage(const QImage& image, float y) override;
    void beginNewPage() override;
    void drawPageNumber(qint64 pageNumber) override;
    void drawBorder() override;
    QString getName(const QString& address) override;

private:
    MessagePdfRenderer& renderer_;
    const BlockStyler& styler_;
    NameLookup names_;
};
