#pragma once

#include "platform/foundation/SqliteDatabase.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The export's reading of the phone's message database: the statements of both layouts (the old
// schema of system generations 4 and 5, the handle schema of 6 to 8), the counting pass, the row
// tests, the flag codes and where a message's pictures are. Rows are handed out one at a time,
// so the memory a conversation needs does not grow with its length.
//
// One reader serves one export run on the export worker: open, count (streaming run), read the
// SMS conversations, then the iMessage conversations, close.
class SqliteStatement;
class SqliteStatementCache;

class MessageDatabaseReader {
public:
    // The two export runs read the same rows but differ in a few statements and log lines.
    enum class Run { Streaming, Mixed };
    enum class Service { Sms, IMessage };
    enum class Layout { None, OldSchema, HandleSchema };

    // The export options as they stood at Generate.
    struct Options {
        Run run = Run::Streaming;
        bool dateSelector = false;
        qint64 fromDate = 0; // seconds since 1970
        qint64 toDate = 0;   // seconds since 1970; the range ends one day after it
        bool exportImages = false;
    };

    struct Picture {
        QString phonePath; // as the phone names it
        QString localPath; // under the device root; empty when the path would leave it
    };

    // One accepted row: a message of a conversation.
    struct MessageRow {
        Service service = Service::Sms;
        Layout layout = Layout::None;
        bool firstInConversation = false;
        QString text;
        QString date;       // local date and time text shown in the header
        QString address;    // the correspondent
        QString simpledate; // seconds since 1970 as text; the mixed run's sort key
        QString flag;
        QString subject; // null when the row has none
        bool mms = false;
        int rowid = 0;
        // Looked up by pictures(): the MMS parts' group id and the generation-5 attachment list.
        int partGroupId = -1;
        QByteArray attachmentInfo;

        // The message record of the mixed run, with the display name the caller looked up.
        QMap<QString, QString> messageRecord(const QString& name) const;
        // A picture record that goes with messageRecord (SMS: a copy of it; iMessage: the shared
        // keys only).
        QMap<QString, QString> pictureRecord(const QMap<QString, QString>& messageRecord,
                                             const QString& attachmentPath) const;
    };
    using RowHandler = std::function<void(const MessageRow&)>;

    // One conversation being read: its statement stays open between rows, so several
    // conversations can be read side by side on the run's connection.
    struct Conversation {
        Service service = Service::Sms;
        Layout layout = Layout::None;
        std::unique_ptr<SqliteStatement> statement;
        // The statement's text and the run's statement cache, which takes it back for the next
        // conversation when this one finishes or is dropped (unless the run has ended).
        QString sql;
        std::weak_ptr<SqliteStatementCache> statements;
        QString address; // handle schema: the conversation's address
        bool first = true;
        // Handle schema: rows are tested as always, but their texts are not made (the subject
        // is only present or not), for a pass that only counts them and finds their pictures.
        // Set by openConversation.
        bool countOnly = false;

        Conversation();
        ~Conversation();
        // Ends the statement: back into the cache, or finalized when the run has ended.
        void releaseStatement();
    };

    MessageDatabaseReader();
    ~MessageDatabaseReader();
    MessageDatabaseReader(const MessageDatabaseReader&) = delete;
    MessageDatabaseReader& operator=(const MessageDatabaseReader&) = delete;

    // The phone's message database under the device root, or the bundle's "sms6.db" on the
    // simulator (empty when the bundle lacks it).
    static QString databasePath();
    // By the leading character of the system version, read afresh at every call.
    static Layout smsLayout();
    static Layout iMessageLayout();

    // Asked between rows and conversations: once it answers true, reading ends there.
    void setStopCheck(std::function<bool()> stopped) { stopped_ = std::move(stopped); }
    bool stopRequested() const { return stopped_ && stopped_(); }

    void setOptions(const Options& options) { options_ = options; }
    const Options& options() const { return options_; }

    // Opens read-only and starts a new run. Nothing is logged when it fails.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return db_.isOpen(); }

    // The streaming run's counting pass over every identifier of both lists; logs its trail and
    // returns the total (what was counted before an exception is kept).
    int countMessages(const QList<QStringList>& gids, const QList<QStringList>& guids);

    // Every SMS conversation, then every iMessage conversation, in list order, with the run's
    // log lines around them. The first accepted row of a conversation has firstInConversation.
    void readSmsConversations(const QList<QStringList>& gids, const RowHandler& onRow);
    void readIMessageConversations(const QList<QStringList>& guids, const RowHandler& onRow);
    // One conversation (one entry of an identifier list).
    void readSmsConversation(const QStringList& entry, const RowHandler& onRow);
    void readIMessageConversation(const QStringList& entry, const RowHandler& onRow);

    // The same one row at a time: opening logs what reading a conversation logs before its rows
    // (null when there is nothing to read: another generation, an iMessage statement that did
    // not prepare); finishing logs what follows them and ends the statement. A conversation
    // opened to count its rows (countOnly) accepts the same rows, its texts left unmade.
    std::unique_ptr<Conversation> openConversation(Service service, const QStringList& entry,
                                                   bool countOnly = false);
    // The next accepted row, or nothing at the end.
    std::optional<MessageRow> nextRow(Conversation& conversation);
    void finishConversation(Conversation& conversation);

    // The pictures of a row, in the order they are found; empty when export images is off.
    // Call it from the row handler once for every row, at the point the run wants them: the
    // lookup logs its trail, and a generation-5 iMessage's attachment list is decoded (and a
    // damaged one logged) even when export images is off. The streaming run's iMessage listing
    // logs each MIME type and "Found image"; loading and drawing are the caller's.
    QList<Picture> pictures(const MessageRow& row);

    // The mixed run's records of one row, in collection order: an SMS message record and then
    // its picture records, or an iMessage's picture records and then its message record. Looks
    // the pictures up like pictures(); a picture record's "attachment" is the local path.
    QList<QMap<QString, QString>> records(const MessageRow& row, const QString& name);

    // The attachment path of a stored file name: every "~" becomes "/var/mobile".
    static QString attachmentPath(const QString& filename);
    // The MMS parts folder of a message: "/var/mobile/Library/SMS/Parts/%x/%02d".
    static QString mmsPartsFolder(int partGroupId, int rowid);

private:
    QString dateSelectorLine() const;
    QString addressForHandle(const QString& sql, const QString& identifier);
    void readConversation(Service service, const QStringList& entry, const RowHandler& onRow);
    bool openOldSchemaSms(Conversation& conversation, const QStringList& entry);
    bool openHandleSchemaSms(Conversation& conversation, const QStringList& entry);
    bool openGeneration5IMessage(Conversation& conversation, const QStringList& entry);
    bool openHandleSchemaIMessage(Conversation& conversation, const QStringList& entry);
    std::optional<MessageRow> oldSchemaSmsRow(SqliteStatement& st);
    std::optional<MessageRow> generation5IMessageRow(SqliteStatement& st);
    std::optional<MessageRow> handleSchemaRow(SqliteStatement& st, Conversation& conversation);
    void readMmsParts(MessageRow& row);
    QList<Picture> mmsPictures(const MessageRow& row);
    QList<Picture> handleSchemaPictures(const MessageRow& row);
    QList<Picture> generation5Pictures(const MessageRow& row);
    static Picture pictureAt(const QString& phonePath);
    void prepareFor(Conversation& conversation, const QString& sql);
    SqliteStatement& rowStatement(std::unique_ptr<SqliteStatement>& slot, const char* sql);

    SqliteDatabase db_;
    // The connection's statements, each prepared once and reused: those of conversations and
    // counts by their text, those run for every row in a slot each. Declared after the
    // connection, so they are finalized first.
    std::shared_ptr<SqliteStatementCache> statements_;
    std::unique_ptr<SqliteStatement> attachments_; // kept even when it did not prepare
    std::unique_ptr<SqliteStatement> attachmentIds_;
    std::unique_ptr<SqliteStatement> oneAttachment_;
    std::unique_ptr<SqliteStatement> mmsParts_;
    std::unique_ptr<SqliteStatement> madridFiles_;
    Options options_;
    std::function<bool()> stopped_;
};
