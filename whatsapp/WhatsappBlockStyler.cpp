/*
 * Picks a block's header text, header font and body colour from its flag. "3" is sent, "2" is
 * received and "-1" gets a bold 12-point header. Every block starts from the date-and-address
 * header in 10-point Helvetica-Oblique with a black body, and any other flag keeps that. The MMS
 * argument is ignored, and page breaks are always Raw.
 */
#include "whatsapp/WhatsappBlockStyler.h"

#include "platform/text/FontCatalog.h"

namespace {
QColor black() {
    return QColor::fromRgbF(0, 0, 0, 1);
}
} // namespace

MessagePdfRenderer::BlockStyle WhatsappBlockStyler::style(const MessagePdfRenderer& renderer,
                                                          const QString& dateAndAddress,
                                                          const QString& flag, const QString& name,
                                                          bool) const {
    MessagePdfRenderer::BlockStyle style{
        dateAndAddress, FontCatalog::fontWithName(QStringLiteral("Helvetica-Oblique"), 10),
        black()};
    // If the renderer has no valid colour set, the body falls back to black.
    const auto colorOrBlack = [](const QColor& color) {
        return color.isValid() ? color : black();
    };
    if (flag == QLatin1String("3")) {
        style.header = QStringLiteral("SENT FROM ME - Whatsapp");
        style.bodyColor = colorOrBlack(renderer.smsSentColor());
    } else if (flag == QLatin1String("2")) {
        // For example, the date-and-address "2015-01-02 10:00" with the name "Ann" gives "RECEIVED
        // 2015-01-02 10:00 FROM:Ann - Whatsapp".
        style.header = QStringLiteral("RECEIVED %1 FROM:%2 - Whatsapp").arg(dateAndAddress, name);
        style.bodyColor = colorOrBlack(renderer.smsRecColor());
    } else if (flag == QLatin1String("-1")) {
        style.headerFont = FontCatalog::fontWithName(QStringLiteral("Helvetica-Bold"), 12);
    }
    return style;
}

MessagePdfRenderer::PageBreak WhatsappBlockStyler::pageBreak() const {
    return MessagePdfRenderer::PageBreak::Raw;
}
