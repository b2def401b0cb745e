#pragma once

#include "engine/MessageConversation.h"
#include "engine/MessagePicture.h"
#include "engine/MessageReadContext.h"
#include "engine/MessageReadPolicy.h"
#include "engine/MessageRow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class MessageLayoutReader;
class HandleSchemaMessageReader;
class OldSchemaMessageReader;

// The export's reading of the phone's message database, as the runs use it: one connection per
// run, the counting pass, and conversations read row by row, so the memory a conversation needs
// does not grow with its length. Each table layout's statements and row decoding are its own
// reader's (the old schema of system generations 4 and 5, the handle schema of 6 to 8), picked
// by system generation; how a run reads beyond the export options is its policy.
//
// One reader serves one export run on the export worker: open, count (streaming run), read the
// SMS conversations, then the iMessage conversations, close.
class MessageDatabaseReader {
public:
    using Service = MessageRow::Service;
    using Layout = MessageRow::Layout;
    using Options = MessageReadContext::Options;
    using Picture = MessagePicture;
    using Conversation = MessageConversation;
    using RowHandler = std::function<void(const MessageRow&)>;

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

    void setOptions(const Options& options) { context_.options = options; }
    const Options& options() const { return context_.options; }
    // The streaming run's unless a run hands in its own.
    void setPolicy(const MessageReadPolicy& policy) { context_.policy = &policy; }

    // Opens read-only and starts a new run. Nothing is logged when it fails.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return context_.db.isOpen(); }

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
    // Call it once for every row, at the point the run wants them: the lookup logs its trail,
    // and a generation-5 iMessage's attachment list is decoded (and a damaged one logged) even
    // when export images is off. Loading and drawing are the caller's.
    QList<Picture> pictures(const MessageRow& row);

    // The attachment path of a stored file name: every "~" becomes "/var/mobile".
    static QString attachmentPath(const QString& filename);
    // The MMS parts folder of a message: "/var/mobile/Library/SMS/Parts/%x/%02d".
    static QString mmsPartsFolder(int partGroupId, int rowid);

private:
    MessageLayoutReader* readerFor(Layout layout) const;
    void readConversation(Service service, const QStringList& entry, const RowHandler& onRow);

    // Declared first: the layouts' readers finalize their statements before it closes.
    MessageReadContext context_;
    std::unique_ptr<OldSchemaMessageReader> oldSchema_;
    std::unique_ptr<HandleSchemaMessageReader> handleSchema_;
    std::function<bool()> stopped_;
};
