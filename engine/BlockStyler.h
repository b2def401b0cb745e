#pragma once

#include "engine/MessagePdfRenderer.h"

#include <QString>

// How a run's message blocks look and how a block that runs out of room gets its next page. The
// SMS and iMessage look is this class itself; a source that looks otherwise (WhatsApp) hands its
// own styler to the run. Export worker only.
class BlockStyler {
public:
    virtual ~BlockStyler() = default;

    // The header, its font and the body colour for a block's flag code.
    virtual MessagePdfRenderer::BlockStyle style(const MessagePdfRenderer& renderer,
                                                 const QString& dateAndAddress, const QString& flag,
                                                 const QString& name, bool mms) const;
    virtual MessagePdfRenderer::PageBreak pageBreak() const;

    // One message block in this look; returns the next y, or exactly 40.0 when a new page was
    // begun instead of drawing (the caller then draws it again there).
    float drawText(MessagePdfRenderer& renderer, const QString& text, const QString& dateAndAddress,
                   const QString& flag, const QString& name, const QString& subject, bool mms,
                   float y) const;
};
