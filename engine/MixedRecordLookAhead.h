#pragma once

#include "engine/PictureDecodeAhead.h"
#include "platform/foundation/JobQueue.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <optional>

// Hands out the records of a mixed-mode time line made ahead of the drawing on a thread of its
// own, so that reading the database and decoding pictures run on other cores while earlier
// records are drawn. Making a record may log (the name lookup does); those entries are held with
// the record and written when it is handed out, where making it at that moment would have put
// them, so the log reads the same. The source is called on that thread only, one call at a time;
// next and picture are called on one thread, the drawing's.
class MixedRecordLookAhead {
public:
    using Record = QMap<QString, QString>;
    using Source = std::function<std::optional<Record>()>;

    // records: how many records may wait ahead (0 makes each on the caller's thread when it is
    // asked for).
    MixedRecordLookAhead(Source source, int records);
    // Waits for the record being made, if any; those not begun are never made.
    ~MixedRecordLookAhead();
    MixedRecordLookAhead(const MixedRecordLookAhead&) = delete;
    MixedRecordLookAhead& operator=(const MixedRecordLookAhead&) = delete;

    // The next record of the source; nothing once it has none left. What the source threw comes
    // out here, in its place, and the records after it follow.
    std::optional<Record> next();

    // The picture at path, as MessagePdfRenderer::pictureWithContentsOfFile gives it: decoded
    // ahead when it is the last handed-out record's, the one kept when it was the last taken.
    QImage picture(const QString& path);

private:
    struct Ahead {
        std::optional<Record> record; // nothing: the source's end
        QStringList entries;
        std::exception_ptr failure;
        PictureDecodeAhead::Ticket decode;
    };

    Ahead make();
    Ahead makeAhead();
    void orderMore();
    void dropUntaken();

    Source source_;
    const std::size_t depth_;
    PictureDecodeAhead decoder_;
    // The records ordered from the maker, in order: made, being made or waiting their turn.
    // Waking a thread costs a system call: once as many are ordered as may wait, more are
    // ordered only when half of them are drawn, so the maker sleeps until then.
    std::deque<std::future<Ahead>> ordered_;
    bool ended_ = false; // the source's end was handed out
    // Only the maker touches these two.
    bool sourceEnded_ = false;
    // The maker's own hold on the records it made lately: records are let go on the thread whose
    // allocator made them, which is cheaper than freeing them on the drawing thread.
    std::deque<Record> madeRecords_;
    // The decode of the last record handed out, until its picture is taken.
    QString handedPath_;
    PictureDecodeAhead::Ticket handedDecode_;
    // A picture that did not fit its page is drawn again from its continuation.
    QString lastPath_;
    QImage lastPicture_;
    // Last: it stops (and drops what was not begun) before what its jobs use goes.
    JobQueue maker_{JobQueue::Pending::Drop};
};
