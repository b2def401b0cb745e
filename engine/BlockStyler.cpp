/*
 * Supplies the default message-block look by deferring to the renderer: style asks it for the
 * flag's block style, pageBreak picks numbered breaks, and drawText joins both with the body built
 * from text and subject. Since style and pageBreak are virtual, a subclass changes what drawText
 * draws without overriding drawText.
 */
#include "engine/BlockStyler.h"

MessagePdfRenderer::BlockStyle BlockStyler::style(const MessagePdfRenderer& renderer,
                                                  const QString& dateAndAddress,
                                                  const QString& flag, const QString& name,
                                                  bool mms) const {
    return renderer.blockStyle(dateAndAddress, flag, name, mms);
}

MessagePdfRenderer::PageBreak BlockStyler::pageBreak() const {
    return MessagePdfRenderer::PageBreak::Numbered;
}

float BlockStyler::drawText(MessagePdfRenderer& renderer, const QString& text,
                            const QString& dateAndAddress, const QString& flag, const QString& name,
                            const QString& subject, bool mms, float y) const {
    return renderer.drawBlock(style(renderer, dateAndAddress, flag, name, mms),
                              MessagePdfRenderer::bodyText(text, subject), y, pageBreak());
}
