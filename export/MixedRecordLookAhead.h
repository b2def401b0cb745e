#pragma once

#include "export/PictureDecodeAhead.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// Hands out the records of a mixed-mode time line a few ahead of the drawing, so that their
// pictures are decoded on another core while earlier records are drawn. Producing a record may
// log (the name lookup does); those entries are held with the record and written when it is
// handed out, where producing it at that moment would have put them, so the log reads the same.
class MixedRecordLookAhead {
public:
    using Record = QMap<QString, QString>;
    using Source = std::function<std::optional<Record>()>;

    // records: how many records may wait ahead (0 hands each out as it is produced).
    MixedRecordLookAhead(Source source, int records);
    ~MixedRecordLookAhead();
    MixedRecordLookAhead(const MixedRecordLookAhead&) = delete;
    MixedRecordLookAhead& operator=(const MixedRecordLookAhead&) = delete;

    // The next record of the source; nothing once it has none left.
    std::optional<Record> next();

    // The picture at path, as MessagePdfRenderer::pictureWithContentsOfFile gives it: decoded
    // ahead when it is the last handed-out record's, the one kept when it was the last taken.
    QImage picture(const QString& path);

private:
    struct Ahead {
        Record record;
        QStringList entries;
        PictureDecodeAhead::Ticket decode;
    };

    void fill();
    void dropUntaken();

    Source source_;
    std::size_t depth_;
    std::deque<Ahead> ahead_;
    bool ended_ = false;
    QStringList endEntries_;
    PictureDecodeAhead decoder_;
    // The decode of the last record handed out, until its picture is taken.
    QString handedPath_;
    PictureDecodeAhead::Ticket handedDecode_;
    // A picture that did not fit its page is drawn again from its continuation.
    QString lastPath_;
    QImage lastPicture_;
};
