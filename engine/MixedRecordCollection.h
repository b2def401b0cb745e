#pragma once

#include "engine/MessageDatabaseReader.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The message records of a mixed-mode export, all chosen conversations on one time line.
//
// The time line is what a stable sort of every record by its message time gives, but no list of
// records is built: each conversation's statement already yields its rows in date order, so the
// conversations are read side by side and merged, equal times keeping the collection order (SMS
// conversations in list order, then iMessage conversations, rows in statement order). Only the
// next record of each conversation is in memory; pictures stay paths.
//
// count() reads every conversation once in collection order, with the run's log trail, and
// counts the records; next() then reads them again, merged, without logging that trail again.
class MixedRecordCollection {
public:
    using Record = QMap<QString, QString>;
    using NameLookup = std::function<QString(const QString& address)>;

    // Hands the reader the mixed run's policy; open it, with the run's options set, before
    // counting.
    MixedRecordCollection(MessageDatabaseReader& reader, NameLookup getName);
    ~MixedRecordCollection();
    MixedRecordCollection(const MixedRecordCollection&) = delete;
    MixedRecordCollection& operator=(const MixedRecordCollection&) = delete;

    // The number of records (pictures included) of all conversations.
    qint64 count(const QList<QStringList>& gids, const QList<QStringList>& guids);
    // The messages among the records count() counted (a message and its pictures are one).
    qint64 messages() const { return messages_; }
    // The next record on the time line; nothing once every record has been handed out.
    std::optional<Record> next();
    // The sort key of a record: its message time as a number (0 when the text is not one).
    static double timeOf(const QString& simpledate);
    // The records of one row with the display name of its address, in collection order: an
    // SMS's message record and then its picture records, an iMessage's picture records and then
    // its message record.
    static QList<Record> recordsOf(const MessageRow& row, const QString& name,
                                   const QList<MessagePicture>& pictures);

private:
    struct Source {
        MessageDatabaseReader::Service service = MessageDatabaseReader::Service::Sms;
        QStringList entry;
        double firstTime = 0;
        // The pictures count() found, by the ordinal of their row in the conversation (only
        // rows that have any), so that reading again does not look them up again.
        std::vector<std::pair<qint64, QList<MessagePicture>>> pictures;
        std::size_t nextPictures = 0;
        qint64 rowsRead = 0;
        // The name of the address read last: a conversation's rows mostly share one.
        QString lastAddress;
        QString lastName;
        std::unique_ptr<MessageDatabaseReader::Conversation> conversation;
        // Rows read ahead: stepping one statement several times in a row is much cheaper than
        // stepping a thousand statements in turn.
        std::deque<MessageRow> ahead;
        bool exhausted = false;
        std::deque<Record> pending; // the records of the row being handed out
        double time = 0;            // the time of the pending records
    };
    struct HeapEntry {
        double time;
        std::size_t source;
    };

    template <typename Out>
    static void appendRecords(Out& out, const MessageRow& row, const QString& name,
                              const QList<MessagePicture>& pictures);
    void countConversation(MessageDatabaseReader::Service service, const QStringList& entry,
                           qint64& total);
    std::optional<MessageRow> nextRow(Source& source);
    bool refill(Source& source);
    void push(double time, std::size_t source);
    static bool later(const HeapEntry& a, const HeapEntry& b);

    MessageDatabaseReader& reader_;
    NameLookup getName_;
    std::vector<Source> sources_; // conversations with at least one row, in collection order
    std::vector<HeapEntry> heap_;
    bool merging_ = false;
    qint64 messages_ = 0;
};
