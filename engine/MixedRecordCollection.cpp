/*
 * Turns the rows of the chosen SMS and iMessage conversations into string-map records and hands
 * them out merged by message time. count() must run first: it reads each conversation once, keeps
 * those with rows as sources with their first time and each row's pictures, and resets any earlier
 * merge. next() then seeds a min-heap with one entry per source. Each pop hands out one pending
 * record of that source, refilling it from a read-ahead buffer of rows and pushing the source back
 * with the time of its next record.
 */
#include "engine/MixedRecordCollection.h"

#include "support/VelmoraLogger.h"

#include <algorithm>

MixedRecordCollection::MixedRecordCollection(MessageDatabaseReader& reader, NameLookup getName)
    : reader_(reader), getName_(std::move(getName)) {
    reader_.setPolicy(MessageReadPolicy::mixed());
}

MixedRecordCollection::~MixedRecordCollection() = default;

double MixedRecordCollection::timeOf(const QString& simpledate) {
    // Nearly every time is whole seconds: read plain digits directly, exactly as the general
    // parse reads them.
    constexpr qsizetype kExactDigits = 15; // below 2^53: every such number is a double
    // At most 15 digits keeps the running value far below qint64 overflow, and the value converts
    // to a double exactly.
    if (!simpledate.isEmpty() && simpledate.size() <= kExactDigits) {
        qint64 seconds = 0;
        bool digits = true;
        for (const QChar c : simpledate) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            seconds = seconds * 10 + (c.unicode() - u'0');
        }
        if (digits) {
            return static_cast<double>(seconds);
        }
    }
    bool ok = false;
    const double time = simpledate.trimmed().toDouble(&ok);
    return ok ? time : 0;
}

template <typename Out>
void MixedRecordCollection::appendRecords(Out& out, const MessageRow& row, const QString& name,
                                          const QList<MessagePicture>& pictures) {
    const bool sms = row.service == MessageRow::Service::Sms;
    Record message;
    message.insert(QStringLiteral("message"), row.text);
    message.insert(QStringLiteral("date"), row.date);
    message.insert(QStringLiteral("address"), row.address);
    message.insert(QStringLiteral("name"), name);
    message.insert(QStringLiteral("simpledate"), row.simpledate);
    message.insert(QStringLiteral("flag"), row.flag);
    // Only SMS rows carry mms, subject and rowid. A subject that is empty but not null is still
    // inserted.
    if (sms) {
        if (row.mms) {
            message.insert(QStringLiteral("mms"), QStringLiteral("1"));
        }
        if (!row.subject.isNull()) {
            message.insert(QStringLiteral("subject"), row.subject);
        }
        message.insert(QStringLiteral("rowid"), QString::number(row.rowid));
        out.push_back(message);
    }
    // An SMS's picture records copy its message record; an iMessage's carry the shared keys only.
    for (const MessagePicture& picture : pictures) {
        Record record;
        if (sms) {
            // An SMS picture record starts as a full copy, rowid and subject included. Its message
            // is then blanked and the attachment added.
            record = message;
        } else {
            for (const char* key : {"date", "address", "name", "simpledate", "flag"}) {
                const QString k = QString::fromLatin1(key);
                record.insert(k, message.value(k));
            }
        }
        record.insert(QStringLiteral("message"), QStringLiteral(""));
        record.insert(QStringLiteral("attachment"), picture.localPath);
        out.push_back(std::move(record));
    }
    // The iMessage message record goes last, after its pictures, and can be moved because the
    // picture records no longer read it.
    if (!sms) {
        out.push_back(std::move(message));
    }
}

QList<MixedRecordCollection::Record>
MixedRecordCollection::recordsOf(const MessageRow& row, const QString& name,
                                 const QList<MessagePicture>& pictures) {
    QList<Record> records;
    appendRecords(records, row, name, pictures);
    return records;
}

// Clears every source and the merge state, so calling count() again starts a fresh time line.
// iMessage conversations are read only when the reader reports an iMessage layout.
qint64 MixedRecordCollection::count(const QList<QStringList>& gids,
                                    const QList<QStringList>& guids) {
    sources_.clear();
    heap_.clear();
    merging_ = false;
    messages_ = 0;
    qint64 total = 0;
    using Service = MessageDatabaseReader::Service;
    for (const QStringList& entry : gids) {
        countConversation(Service::Sms, entry, total);
    }
    if (MessageDatabaseReader::iMessageLayout() != MessageDatabaseReader::Layout::None) {
        for (const QStringList& entry : guids) {
            countConversation(Service::IMessage, entry, total);
        }
        VelmoraLogger::log(QStringLiteral("iMessage export end"), Severity::Info);
    }
    return total;
}

void MixedRecordCollection::countConversation(MessageDatabaseReader::Service service,
                                              const QStringList& entry, qint64& total) {
    const auto conversation = reader_.openConversation(service, entry, true);
    if (!conversation) {
        return;
    }
    Source source;
    source.service = service;
    source.entry = entry;
    // Example: three rows, one of them with two pictures, give records 5 and rows 3. The total
    // grows by 5 and messages_ by 3.
    qint64 records = 0;
    qint64 rows = 0;
    while (const auto row = reader_.nextRow(*conversation)) {
        if (records == 0) {
            source.firstTime = timeOf(row->simpledate);
        }
        QList<MessagePicture> pictures = reader_.pictures(*row);
        records += 1 + pictures.size();
        if (!pictures.isEmpty()) {
            // Entries are appended in ascending row ordinal, so refill() can match them with a
            // single forward cursor.
            source.pictures.emplace_back(rows, std::move(pictures));
        }
        ++rows;
    }
    reader_.finishConversation(*conversation);
    // A conversation without rows is dropped, so every kept source has a firstTime taken from a
    // real row.
    if (records > 0) {
        sources_.push_back(std::move(source));
        total += records;
        messages_ += rows;
    }
}

// Used as the "less" of std heap functions, so the earliest time sits at the top. Equal times go
// to the lower source index: time 5 in source 0 comes before time 5 in source 2.
bool MixedRecordCollection::later(const HeapEntry& a, const HeapEntry& b) {
    if (a.time != b.time) {
        return a.time > b.time;
    }
    return a.source > b.source;
}

void MixedRecordCollection::push(double time, std::size_t source) {
    heap_.push_back({time, source});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

std::optional<MessageRow> MixedRecordCollection::nextRow(Source& source) {
    constexpr std::size_t kReadAhead = 8;
    // The conversation is opened lazily on the first read. A failed open marks the source
    // exhausted, so it yields nothing from then on.
    if (source.ahead.empty() && !source.exhausted) {
        // The trail of reading was written by count().
        const VelmoraLogger::MutedScope muted;
        if (!source.conversation) {
            source.conversation = reader_.openConversation(source.service, source.entry);
            if (!source.conversation) {
                source.exhausted = true;
                return std::nullopt;
            }
        }
        while (source.ahead.size() < kReadAhead) {
            std::optional<MessageRow> row = reader_.nextRow(*source.conversation);
            if (!row) {
                // Resetting the conversation when the rows end closes it as soon as its last row
                // is buffered.
                source.conversation.reset();
                source.exhausted = true;
                break;
            }
            source.ahead.push_back(std::move(*row));
        }
    }
    if (source.ahead.empty()) {
        return std::nullopt;
    }
    std::optional<MessageRow> row = std::move(source.ahead.front());
    source.ahead.pop_front();
    return row;
}

bool MixedRecordCollection::refill(Source& source) {
    // The name lookup keeps its own trail, written as each row comes up.
    const std::optional<MessageRow> row = nextRow(source);
    if (!row) {
        return false;
    }
    QList<MessagePicture> pictures;
    // rowsRead advances for every row, so it equals the ordinal count() used, and each picture
    // list is consumed once.
    if (source.nextPictures < source.pictures.size() &&
        source.pictures[source.nextPictures].first == source.rowsRead) {
        pictures = std::move(source.pictures[source.nextPictures++].second);
    }
    ++source.rowsRead;
    // An SMS's pictures follow its message, an iMessage's come before it.
    if (source.lastName.isNull() || row->address != source.lastAddress) {
        source.lastAddress = row->address;
        source.lastName = getName_(row->address);
    }
    appendRecords(source.pending, *row, source.lastName, pictures);
    // This is the time of the row just read, and next() uses it as the source's heap key.
    source.time = timeOf(row->simpledate);
    return !source.pending.empty();
}

std::optional<MixedRecordCollection::Record> MixedRecordCollection::next() {
    // Seeding is deferred to the first call. Each source's key is its first row's time, which
    // matches the row that refill() reads first.
    if (!merging_) {
        merging_ = true;
        // A conversation is opened only when the time line reaches its first message, so
        // conversations that do not overlap are never open together.
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            push(sources_[i].firstTime, i);
        }
    }
    // Each source has at most one heap entry. A source whose rows run out is simply not pushed
    // again.
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const std::size_t index = heap_.back().source;
        heap_.pop_back();
        Source& source = sources_[index];
        if (source.pending.empty() && !refill(source)) {
            continue;
        }
        Record record = std::move(source.pending.front());
        source.pending.pop_front();
        if (!source.pending.empty()) {
            push(source.time, index);
        } else if (refill(source)) {
            push(source.time, index);
        }
        return record;
    }
    return std::nullopt;
}
