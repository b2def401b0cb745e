#pragma once

#include "platform/foundation/SqliteDatabase.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SqliteStatement;

// Reads WhatsApp's message store (ChatStorage.sqlite): the chat list, the messages of a chat in
// date order, a group's members, media file paths and partner names. Widget-free; every
// identifier reaches SQLite as a bound parameter, only numbers of our own are formatted into
// statements. Rows whose needed texts are NULL or not UTF-8 are skipped, as the export expects.
class WhatsappDatabaseReader {
public:
    // One chat of the list: its JID and partner or group name (empty when NULL).
    struct Chat {
        QString number;
        QString name;
    };

    // With `on`, keep messages whose local time (with the zone's offset at that moment) lies in
    // [from, to + 86400], in seconds since 1970; `to` is the chosen end day's start.
    struct DateRange {
        bool on = false;
        qint64 from = 0;
        qint64 to = 0;
    };

    // One message as the export draws it.
    struct Message {
        QString text;                    // " " when the store holds none
        QString date;                    // local time, "yyyy-MM-dd hh:mm:ss"
        QString sender;                  // the sender's JID, "Me" for one's own messages
        QString flag;                    // "3" one's own message, "2" any other
        QString mediaKey;                // empty when the message has no media item
        std::optional<QString> pushName; // the sender's own display name
    };

    WhatsappDatabaseReader();
    ~WhatsappDatabaseReader();
    WhatsappDatabaseReader(const WhatsappDatabaseReader&) = delete;
    WhatsappDatabaseReader& operator=(const WhatsappDatabaseReader&) = delete;

    // Opens the store read-only; false (with openErrorMessage()) when it cannot be opened.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return db_.isOpen(); }
    QString path() const { return path_; }
    QString openErrorMessage() const { return db_.openErrorMessage(); }

    // Every chat with a JID, in the order the store returns them.
    QList<Chat> chats();
    // The key (Z_PK) of the chat whose JID matches, 0 when there is none.
    int chatKey(const QString& jid);
    // Messages of the chat within the range.
    qint64 countMessages(int chatKey, const DateRange& range);
    // Calls onMessage for each message of the chat in date order; false when the statement does
    // not prepare (a store that is not WhatsApp's).
    bool readMessages(int chatKey, const DateRange& range,
                      const std::function<void(const Message&)>& onMessage);
    // " name(+number)" for every group member, or for the partner of a one-to-one chat.
    QString memberText(int chatKey);
    // ZMEDIALOCALPATH of the media item; nothing when NULL or not UTF-8.
    std::optional<QString> mediaLocalPath(const QString& mediaKey);
    // The partner name stored for the JID, or the JID itself; answers are kept for the life of
    // the connection.
    QString partnerName(const QString& jid);

    // The part of a JID before the first at sign (the whole text without one).
    static QString beforeAt(const QString& jid);

private:
    SqliteDatabase db_;
    QString path_;
    std::unique_ptr<SqliteStatement> nameStatement_;
    QHash<QString, QString> names_;
};
