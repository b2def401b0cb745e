#pragma once

#include "engine/ZipArchiveWriter.h"
#include "platform/foundation/JobQueue.h"

#include <QFile>
#include <QHash>
#include <QString>

// Deflates each PDF of a run on a thread of its own as soon as the file is finished, while the
// next one is drawn, so packing the zip at the end only copies data. The data waits in an
// unnamed file in the given folder: memory stays flat, no name can be raced or linked, and the
// file is gone with the packer (or the process). The zip is the same bytes as one packed at the
// end; a file changed since it was deflated, or one it could not deflate, is packed anew.
// fileFinished may come from any thread; the owner calls finish and addTo once no fileFinished
// is under way.
class BackgroundZipPacker {
public:
    explicit BackgroundZipPacker(const QString& folder);
    // Stops the thread; work not yet done is dropped.
    ~BackgroundZipPacker();
    BackgroundZipPacker(const BackgroundZipPacker&) = delete;
    BackgroundZipPacker& operator=(const BackgroundZipPacker&) = delete;

    // A file that will not change any more: deflated on the packer's thread.
    void fileFinished(const QString& path);
    // Waits until every finished file is deflated and stops the thread.
    void finish();
    // Adds the file at path as ZipArchiveWriter::addFile does, from its deflated data when it
    // has them. Call after finish.
    bool addTo(ZipArchiveWriter& zip, const QString& path, const QString& entryName);

private:
    void deflate(const QString& path);

    bool spilling_ = false;
    // Only the packer's thread touches these two until finish has let it end.
    QFile spill_;
    QHash<QString, ZipArchiveWriter::DeflatedFile> deflated_;
    bool finished_ = false;
    // Last: it stops before what its jobs use goes.
    JobQueue deflater_{JobQueue::Pending::Drop};
};
