#pragma once

#include "engine/BlockStyler.h"

// WhatsApp's block look: its own headers and the two WhatsApp colours, and text page breaks as
// plain pages of the open file (only a picture that does not fit starts a numbered page).
class WhatsappBlockStyler : public BlockStyler {
public:
    MessagePdfRenderer::BlockStyle style(const MessagePdfRenderer& renderer,
                                         const QString& dateAndAddress, const QString& flag,
                                         const QString& name, bool mms) const override;
    MessagePdfRenderer::PageBreak pageBreak() const override;
};
