#pragma once

#include "engine/ExportCanvas.h"
#include "engine/MessageDatabaseReader.h"
#include "engine/PictureDecodeAhead.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class MessagePdfRenderer;

// The streaming export of SMS and iMessage conversations: counts the messages for the progress
// total, then reads every chosen conversation and draws each row the moment it is read, with a
// separator before each conversation and the message's pictures after its block. It holds no
// list of messages, so its memory does not grow with the export.
//
// With look-ahead, a few rows wait in a short queue while their pictures are decoded on another
// core (fewer when their texts are long, so a huge message is not held beside the next ones); what
// the reader logs meanwhile is held back with the row and written where it would have been had the
// row been drawn at once, so the log reads the same either way.
//
// Drawing goes through a canvas: the renderer with the block styler of the export's source;
// pages, files and counters live in the renderer.
class StreamingExportRun {
public:
    struct Request {
        QList<QStringList> gids;
        QList<QStringList> guids;
        // The switch states and date range as they stood at Generate.
        MessageDatabaseReader::Options options;
        QString databasePath;
    };

    StreamingExportRun(MessagePdfRenderer& renderer, MessageDatabaseReader& reader,
                       ExportCanvas& canvas);

    // Opens the database, begins file 0 with its numbered and framed first page, counts, draws
    // every conversation and closes the last file. False, with no file begun, when the database
    // does not open.
    bool run(const Request& request);

    // How many rows may wait for their pictures (0 draws each row as it is read).
    void setLookAhead(int rows);

private:
    struct QueuedRow {
        MessageRow row;
        bool sms = true;
        bool queued = false;
        QList<MessageDatabaseReader::Picture> pictures;
        QList<PictureDecodeAhead::Ticket> decodes;
        // What the reader logged before the row, and while looking up its pictures.
        QStringList entriesBefore;
        QStringList pictureEntries;
    };

    void drawSeparator(const QString& address);
    void drawPicture(const MessageDatabaseReader::Picture& picture,
                     const PictureDecodeAhead::Ticket& decode, bool oldSchema, bool describe);
    void rowRead(const MessageRow& row, bool sms);
    void drawRow(QueuedRow& queued);
    void drawOldest();

    MessagePdfRenderer& renderer_;
    MessageDatabaseReader& reader_;
    ExportCanvas& canvas_;
    float y_ = 40.0f;
    int lookAhead_ = 32;
    std::deque<QueuedRow> queue_;
    qsizetype queuedCharacters_ = 0; // of the queued rows' texts, subjects and addresses
    std::unique_ptr<PictureDecodeAhead> decoder_;
    // Reader entries since the last row read.
    QStringList held_;
};
