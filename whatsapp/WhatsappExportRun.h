#pragma once

#include "engine/ExportCanvas.h"
#include "engine/MessagePdfRenderer.h"
#include "whatsapp/WhatsappDatabaseReader.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

// The WhatsApp export: counts the chosen chats' messages for the progress total, then reads
// every chat in date order and draws each message the moment it is read, with the chat's
// separator before its first message and the message's picture after its block. Text page
// breaks are plain pages of the open file; only a picture that does not fit goes through the
// numbered page break. Drawing goes through a canvas: the renderer with WhatsApp's block styler.
class WhatsappExportRun {
public:
    struct Request {
        QStringList jids;
        QString databasePath;
        // The switch and date range as they stood at Generate.
        bool exportImages = false;
        WhatsappDatabaseReader::DateRange range;
    };

    WhatsappExportRun(MessagePdfRenderer& renderer, WhatsappDatabaseReader& reader,
                      ExportCanvas& canvas);

    // Opens the store, begins file 0 with its numbered and framed first page, counts, draws
    // every chat and closes the file. False, with no file begun, when the store does not open.
    bool run(const Request& request);

    // A colour preference ("r g b"): black when missing or with fewer than three parts.
    static QColor colorFromPreference(const QString& triple);

private:
    void drawMessage(int chatKey, const WhatsappDatabaseReader::Message& message, bool& introduced,
                     const Request& request);
    void drawPicture(const QString& mediaKey, const QString& databasePath);

    MessagePdfRenderer& renderer_;
    WhatsappDatabaseReader& reader_;
    ExportCanvas& canvas_;
    float y_ = MessagePdfRenderer::kFirstY;
};
