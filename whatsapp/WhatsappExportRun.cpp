/*
 * Drives one export of the chosen chats into the renderer. It sets the received and sent colours
 * from preferences, opens the store, and adds each chat's in-range message count to the renderer's
 * total. It then reads each chat and draws every message as it arrives. Chat keys found while
 * counting are reused while drawing. A per-chat flag passed by reference makes the separator
 * heading appear once, just before that chat's first drawn message, so a chat with no message in
 * range gets no heading. y_ carries the vertical position from one placement to the next, across
 * chats.
 */
#include "whatsapp/WhatsappExportRun.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/LoggedValue.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"
#include "whatsapp/WhatsappDatabaseLocator.h"

#include <QHash>
#include <exception>

namespace {
QString preference(const char* key) {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
        ->valueForKey(QString::fromLatin1(key));
}

QColor black() {
    return QColor::fromRgbF(0, 0, 0, 1);
}
} // namespace

WhatsappExportRun::WhatsappExportRun(MessagePdfRenderer& renderer, WhatsappDatabaseReader& reader,
                                     ExportCanvas& canvas)
    : renderer_(renderer), reader_(reader), canvas_(canvas) {
}

QColor WhatsappExportRun::colorFromPreference(const QString& triple) {
    // A null text or one with fewer than three space-separated parts, such as "255 0", falls back
    // to black; "0 128 255" goes to colorFromTriple.
    if (triple.isNull() || triple.split(u' ').size() < 3) {
        return black();
    }
    return MessagePdfRenderer::colorFromTriple(triple);
}

bool WhatsappExportRun::run(const Request& request) {
    renderer_.setSmsRecColor(colorFromPreference(preference("wapreccolor")));
    renderer_.setSmsSentColor(colorFromPreference(preference("wapsentcolor")));

    VelmoraLogger::log(request.databasePath, Severity::Dev);
    // Reset before the open, so a failed open still leaves the counter at 0 for the job's outcome.
    renderer_.setExtractionCounter(0);
    VelmoraLogger::log(QStringLiteral("Opening SMS DB"), Severity::Info);
    VelmoraLogger::log(QStringLiteral("GUIDS: %1").arg(request.jids.size()), Severity::Dev);
    if (!reader_.open(request.databasePath)) {
        VelmoraLogger::log(QStringLiteral("FAILED TO OPEN SMS DB"), Severity::Severe);
        return false;
    }

    // Only the SMS list creates the data folder; an export reached from the WhatsApp list alone
    // would otherwise have nowhere to write its file.
    FileManager::createDirectory(VelmoraLogger::docsPath());
    // Begun only after the store opened, so a failed open leaves no file behind.
    renderer_.beginFirstFile();
    y_ = MessagePdfRenderer::kFirstY;
    renderer_.setTotalMessages(0);

    QHash<QString, int> keys;
    // A throw stops only the counting; chats not yet reached stay out of the total and out of
    // keys, and the drawing loop looks their keys up again.
    try {
        for (const QString& jid : request.jids) {
            VelmoraLogger::log(QStringLiteral("checking messages for %1").arg(LoggedValue::shortened(jid)), Severity::Dev);
            const int key = reader_.chatKey(jid);
            keys.insert(jid, key);
            renderer_.setTotalMessages(renderer_.totalMessages() +
                                       reader_.countMessages(key, request.range));
        }
    } catch (const std::exception& e) {
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
    VelmoraLogger::log(
        QStringLiteral("Going to extract %1 messages").arg(renderer_.totalMessages()),
        Severity::Info);

    if (!request.jids.isEmpty()) {
        for (const QString& jid : request.jids) {
            // A file that could not be written whole, or the application quitting, ends it.
            if (renderer_.isStopped()) {
                break;
            }
            VelmoraLogger::log(
                QStringLiteral("Loading messages for GUID:%1").arg(LoggedValue::shortened(jid)),
                Severity::Info);
            const int key = keys.contains(jid) ? keys.value(jid) : reader_.chatKey(jid);
            // Reset for every JID, so each chat gets its own heading.
            bool introduced = false;
            reader_.readMessages(key, request.range,
                                 [&](const WhatsappDatabaseReader::Message& message) {
                                     drawMessage(key, message, introduced, request);
                                 });
        }
        VelmoraLogger::log(QStringLiteral("iMessage export end"), Severity::Info);
    }
    // Reached also when a stop broke the loop, so the file is ended and the store closed either
    // way.
    renderer_.endPdfFile();
    reader_.close();
    return true;
}

void WhatsappExportRun::drawMessage(int chatKey, const WhatsappDatabaseReader::Message& message,
                                    bool& introduced, const Request& request) {
    if (renderer_.isStopped()) {
        return;
    }
    // A present pushName wins, even an empty one; otherwise the canvas asks the reader's
    // partnerName, whose answers are cached for the connection.
    const QString name = message.pushName ? *message.pushName : canvas_.getName(message.sender);
    if (!introduced) {
        // The heading is drawn with flag "-1" and no date, and lists the chat's members through
        // memberText.
        y_ = canvas_.placeText(
            QStringLiteral("=== CONVERSATION WITH %1 ===").arg(reader_.memberText(chatKey)),
            QStringLiteral(""), QStringLiteral("-1"), name, QString(), false, y_);
        introduced = true;
    }
    // Counts drawn messages only; pictures drawn after them do not add to it.
    renderer_.setExtractionCounter(renderer_.extractionCounter() + 1);
    y_ = canvas_.placeText(message.text, message.date, message.flag, name, QString(), false, y_);
    if (request.exportImages && !message.mediaKey.isEmpty()) {
        drawPicture(message.mediaKey, request.databasePath);
    }
}

void WhatsappExportRun::drawPicture(const QString& mediaKey, const QString& databasePath) {
    const std::optional<QString> localPath = reader_.mediaLocalPath(mediaKey);
    if (!localPath) {
        return;
    }
    // An empty result means the file was not found; the log then shows the path under the
    // container's Library folder, and a null image is still passed to placeImage.
    const QString file = WhatsappDatabaseLocator::mediaFile(databasePath, *localPath);
    VelmoraLogger::log(
        file.isEmpty() ? QStringLiteral("%1/Library/%2")
                             .arg(WhatsappDatabaseLocator::containerOf(databasePath), *localPath)
                       : file,
        Severity::Dev);
    const QImage image =
        file.isEmpty() ? QImage() : MessagePdfRenderer::pictureWithContentsOfFile(file, nullptr);
    y_ = canvas_.placeImage(image, y_);
}
