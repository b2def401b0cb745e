/*
 * Streams the chosen SMS and iMessage conversations onto PDF pages as the reader reads them. With
 * a look-ahead set, each row read is queued with its pictures looked up and their decodes
 * requested. The oldest row is drawn once the queue reaches the look-ahead or its texts grow too
 * long, and captured log entries are written in the order that drawing each row at once would
 * give. With no look-ahead, each row is drawn as it is read. run opens the database, reads all SMS
 * and then all iMessage conversations, draws what is still queued and closes the file.
 */
#include "engine/StreamingExportRun.h"

#include "engine/MessagePdfRenderer.h"
#include "support/VelmoraLogger.h"

#include <utility>

namespace {
// Pictures decoded ahead at most: enough to keep the helper busy, few enough to bound memory.
constexpr int kPicturesAhead = 8;
// Rows wait for their pictures only while their texts together stay this short.
constexpr qsizetype kQueuedCharacters = 1 << 20;

// Example: a text of 10, no subject and an address of 12 count 22 toward kQueuedCharacters, which
// is 1048576.
qsizetype charactersOf(const MessageRow& row) {
    return row.text.size() + row.subject.size() + row.address.size();
}
} // namespace

StreamingExportRun::StreamingExportRun(MessagePdfRenderer& renderer, MessageDatabaseReader& reader,
                                       ExportCanvas& canvas)
    : renderer_(renderer), reader_(reader), canvas_(canvas) {
}

bool StreamingExportRun::run(const Request& request) {
    renderer_.loadColors();

    renderer_.setExtractionCounter(0);
    VelmoraLogger::log(QStringLiteral("Opening SMS DB"), Severity::Info);
    reader_.setOptions(request.options);
    reader_.setPolicy(MessageReadPolicy::streaming());
    if (!reader_.open(request.databasePath)) {
        return false;
    }

    renderer_.beginFirstFile();
    y_ = MessagePdfRenderer::kFirstY;
    renderer_.setTotalMessages(0);

    renderer_.setTotalMessages(reader_.countMessages(request.gids, request.guids));

    // A file that could not be written whole, or the application quitting, ends the reading.
    reader_.setStopCheck([this] { return renderer_.isStopped(); });
    queue_.clear();
    queuedCharacters_ = 0;
    held_.clear();
    // The queue, its character count and the held entries start empty on each run. A decoder
    // exists only with a look-ahead, and drawPicture checks it so that it decodes directly when
    // there is none.
    decoder_ = lookAhead_ > 0 ? std::make_unique<PictureDecodeAhead>(kPicturesAhead) : nullptr;
    {
        // With a look-ahead, the reader's log entries go to held_ until rowRead hands them to the
        // next row read; without one, nothing is captured.
        VelmoraLogger::CaptureScope capture(lookAhead_ > 0 ? &held_ : nullptr);
        reader_.readSmsConversations(request.gids,
                                     [this](const MessageRow& row) { rowRead(row, true); });
        reader_.readIMessageConversations(request.guids,
                                          [this](const MessageRow& row) { rowRead(row, false); });
    }
    // Rows still queued after reading are drawn in order unless the renderer has stopped; whatever
    // is left is dropped.
    while (!queue_.empty() && !renderer_.isStopped()) {
        drawOldest();
    }
    queue_.clear();
    reader_.setStopCheck({});
    // Entries logged after the last queued row are written last.
    VelmoraLogger::writeHeld(std::exchange(held_, QStringList()));
    decoder_.reset();

    reader_.close();
    renderer_.endPdfFile();
    return true;
}

void StreamingExportRun::setLookAhead(int rows) {
    lookAhead_ = rows;
}

void StreamingExportRun::rowRead(const MessageRow& row, bool sms) {
    if (renderer_.isStopped()) {
        return;
    }
    QueuedRow queued;
    queued.row = row;
    queued.sms = sms;
    if (lookAhead_ <= 0) {
        drawRow(queued);
        return;
    }
    queued.queued = true;
    // Everything logged since the previous row was read goes ahead of this one and is written just
    // before this row is drawn.
    queued.entriesBefore = std::exchange(held_, QStringList());
    {
        VelmoraLogger::CaptureScope capture(&queued.pictureEntries);
        queued.pictures = reader_.pictures(row);
    }
    for (const auto& picture : queued.pictures) {
        queued.decodes.append(decoder_->request(picture.localPath));
    }
    queuedCharacters_ += charactersOf(row);
    queue_.push_back(std::move(queued));
    // Example: a look-ahead of 4 draws the oldest row when the fourth is queued, so three wait;
    // long texts can force drawing earlier.
    while (!queue_.empty() && (static_cast<int>(queue_.size()) >= lookAhead_ ||
                               queuedCharacters_ > kQueuedCharacters)) {
        drawOldest();
    }
}

void StreamingExportRun::drawOldest() {
    QueuedRow queued = std::move(queue_.front());
    queue_.pop_front();
    queuedCharacters_ -= charactersOf(queued.row);
    // Drawing logs as it goes: everything the reader logged after this row is still held.
    VelmoraLogger::CaptureScope drawing(nullptr);
    drawRow(queued);
}

void StreamingExportRun::drawRow(QueuedRow& queued) {
    const auto& row = queued.row;
    VelmoraLogger::writeHeld(queued.entriesBefore);
    // SMS rows look their pictures up before the block, iMessage rows after it.
    const auto lookUpPictures = [&] {
        if (queued.queued) {
            VelmoraLogger::writeHeld(queued.pictureEntries);
        } else {
            queued.pictures = reader_.pictures(row);
        }
    };
    if (queued.sms) {
        lookUpPictures();
    }
    if (row.firstInConversation) {
        drawSeparator(row.address);
    }
    // Counts message blocks only, after any separator.
    renderer_.setExtractionCounter(renderer_.extractionCounter() + 1);
    y_ = canvas_.placeText(row.text, row.date, row.flag, canvas_.getName(row.address),
                           queued.sms ? row.subject : QString(), queued.sms && row.mms, y_);
    if (!queued.sms) {
        lookUpPictures();
    }
    const bool oldSchema = row.layout == MessageDatabaseReader::Layout::OldSchema;
    for (qsizetype i = 0; i < queued.pictures.size(); ++i) {
        // value(i) gives an empty ticket where a row has fewer decodes than pictures, as on the
        // direct path; only new-schema iMessage pictures are described in the log.
        drawPicture(queued.pictures[i], queued.decodes.value(i), oldSchema,
                    !queued.sms && !oldSchema);
    }
}

void StreamingExportRun::drawSeparator(const QString& address) {
    const QString name = canvas_.getName(address);
    y_ = canvas_.placeText(QStringLiteral("=== CONVERSATION WITH %1 (%2) ===").arg(name, address),
                           QString(), QStringLiteral("-1"), name, QString(), false, y_);
}

void StreamingExportRun::drawPicture(const MessageDatabaseReader::Picture& picture,
                                     const PictureDecodeAhead::Ticket& decode, bool oldSchema,
                                     bool describe) {
    if (oldSchema) {
        VelmoraLogger::log(QStringLiteral("Writing an attachment(iMsg)"), Severity::Dev);
    }
    QSize sourceSize;
    // An empty local path places a null image. Otherwise the decoder takes the ticket, or, with no
    // decoder, the file is decoded here.
    const QImage image =
        picture.localPath.isEmpty() ? QImage()
        : decoder_                  ? decoder_->take(decode, picture.localPath, &sourceSize)
                   : MessagePdfRenderer::pictureWithContentsOfFile(picture.localPath, &sourceSize);
    if (describe) {
        VelmoraLogger::log(image.isNull() ? QStringLiteral("(null)")
                                          : QStringLiteral("<Image: %1 x %2>")
                                                .arg(sourceSize.width())
                                                .arg(sourceSize.height()),
                           Severity::Dev);
    }
    y_ = canvas_.placeImage(image, y_);
}
