/*
 * Renders a message export into a PDF while the database is being read. run opens the reader, the
 * first file and its first page, then passes each SMS row and each iMessage row, through
 * callbacks, to smsRow or iMessageRow. Each of those draws a separator before a conversation's
 * first row, then the message block, then the row's pictures. Every drawing call starts at y_ and
 * writes the position it returns back into y_, so y_ is the state that chains all drawing. The
 * renderer's extraction counter counts the rows drawn, against a total counted before reading
 * starts.
 */
#include "export/StreamingExportRun.h"

#include "export/ExportFileNames.h"
#include "export/MessagePdfRenderer.h"
#include "support/VelmoraLogger.h"

namespace {
// The block drawer's answer when it began a new page instead of drawing.
constexpr float kNewPage = MessagePdfRenderer::kFirstY;
} // namespace

StreamingExportRun::StreamingExportRun(MessagePdfRenderer& renderer, MessageDatabaseReader& reader,
                                       Canvas& canvas)
    : renderer_(renderer), reader_(reader), canvas_(canvas) {
}

// Returns false only when the database cannot be opened. That happens before any PDF file is
// begun, so nothing has to be ended; otherwise all rows are drawn and the file is ended.
bool StreamingExportRun::run(const Request& request) {
    renderer_.loadColors();
    const QString firstFile = ExportFileNames::pdfPath(0);

    renderer_.setExtractionCounter(0);
    VelmoraLogger::log(QStringLiteral("Opening SMS DB"), Severity::Info);
    reader_.setOptions(request.options);
    if (!reader_.open(request.databasePath)) {
        return false;
    }

    renderer_.beginPdfFile(firstFile);
    renderer_.setGeneratedPDFs(1);
    // The page is set to 0 and raised to 1 after beginPage, so the first page carries the number
    // 1.
    renderer_.setCurrentPage(0);
    renderer_.beginPage();
    renderer_.setCurrentPage(renderer_.currentPage() + 1);
    canvas_.drawPageNumber(renderer_.currentPage());
    canvas_.drawBorder();
    y_ = MessagePdfRenderer::kFirstY;
    renderer_.setTotalMessages(0);

    // The total is counted over the same two id lists that are read below, so the extraction
    // counter can reach it.
    renderer_.setTotalMessages(reader_.countMessages(request.gids, request.guids));

    // All SMS conversations are read before any iMessage conversation, and each row is drawn as it
    // arrives.
    reader_.readSmsConversations(
        request.gids, [this](const MessageDatabaseReader::MessageRow& row) { smsRow(row); });
    reader_.readIMessageConversations(
        request.guids, [this](const MessageDatabaseReader::MessageRow& row) { iMessageRow(row); });

    reader_.close();
    renderer_.endPdfFile();
    return true;
}

void StreamingExportRun::drawBlock(const QString& text, const QString& dateAndAddress,
                                   const QString& flag, const QString& name, const QString& subject,
                                   bool mms) {
    float next = canvas_.drawText(text, dateAndAddress, flag, name, subject, mms, y_);
    // An answer equal to kFirstY means a new page was begun and nothing was drawn, so the block is
    // drawn again from the top of that page. Any other answer is the position after the block.
    if (next == kNewPage) {
        next = canvas_.drawText(text, dateAndAddress, flag, name, subject, mms, kNewPage);
    }
    y_ = next;
}

void StreamingExportRun::drawSeparator(const QString& address) {
    const QString name = canvas_.getName(address);
    // A name N and an address A give the heading "=== CONVERSATION WITH N (A) ===", drawn without
    // a date or subject.
    drawBlock(QStringLiteral("=== CONVERSATION WITH %1 (%2) ===").arg(name, address), QString(),
              QStringLiteral("-1"), name, QString(), false);
}

// A negative answer from drawImage means the picture does not fit below y_; it then gets a new
// page and one retry at the top. An empty localPath passes a null image to the drawer.
void StreamingExportRun::drawPicture(const MessageDatabaseReader::Picture& picture, bool oldSchema,
                                     bool describe) {
    if (oldSchema) {
        VelmoraLogger::log(QStringLiteral("Writing an attachment(iMsg)"), Severity::Dev);
    }
    QSize sourceSize;
    const QImage image =
        picture.localPath.isEmpty()
            ? QImage()
            : MessagePdfRenderer::pictureWithContentsOfFile(picture.localPath, &sourceSize);
    // sourceSize is only filled by the loader, so a null image is logged as "(null)" rather than
    // as a size.
    if (describe) {
        VelmoraLogger::log(image.isNull() ? QStringLiteral("(null)")
                                          : QStringLiteral("<Image: %1 x %2>")
                                                .arg(sourceSize.width())
                                                .arg(sourceSize.height()),
                           Severity::Dev);
    }
    float next = canvas_.drawImage(image, y_);
    if (next < 0) {
        y_ = MessagePdfRenderer::kFirstY;
        canvas_.beginNewPage();
        next = canvas_.drawImage(image, MessagePdfRenderer::kFirstY);
    }
    // A picture that fits no fresh page either leaves the next block at the top of the page.
    y_ = next < 0 ? MessagePdfRenderer::kFirstY : next;
}

void StreamingExportRun::smsRow(const MessageDatabaseReader::MessageRow& row) {
    const auto pictures = reader_.pictures(row);
    if (row.firstInConversation) {
        drawSeparator(row.address);
    }
    renderer_.setExtractionCounter(renderer_.extractionCounter() + 1);
    // SMS rows pass their subject and MMS flag; iMessage rows pass neither.
    drawBlock(row.text, row.date, row.flag, canvas_.getName(row.address), row.subject, row.mms);
    const bool oldSchema = row.layout == MessageDatabaseReader::Layout::OldSchema;
    for (const auto& picture : pictures) {
        drawPicture(picture, oldSchema, false);
    }
}

void StreamingExportRun::iMessageRow(const MessageDatabaseReader::MessageRow& row) {
    if (row.firstInConversation) {
        drawSeparator(row.address);
    }
    renderer_.setExtractionCounter(renderer_.extractionCounter() + 1);
    drawBlock(row.text, row.date, row.flag, canvas_.getName(row.address), QString(), false);
    const bool oldSchema = row.layout == MessageDatabaseReader::Layout::OldSchema;
    for (const auto& picture : reader_.pictures(row)) {
        // Only iMessage pictures read from the newer layout are described in the log.
        drawPicture(picture, oldSchema, !oldSchema);
    }
}
