#pragma once

#include "platform/foundation/JobQueue.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

// Decodes pictures on a helper thread ahead of the drawing that needs them: the decode at a
// reduced size depends on the file alone, so it can run on another core while earlier rows are
// drawn. At most `limit` pictures are waiting or decoded at once; past that, a picture is
// decoded by the one who takes it. request and take may be called from different threads;
// the decoder goes once no call is under way, dropping the decodes not begun.
class PictureDecodeAhead {
public:
    struct Job;
    using Ticket = std::shared_ptr<Job>;

    explicit PictureDecodeAhead(int limit);
    ~PictureDecodeAhead();
    PictureDecodeAhead(const PictureDecodeAhead&) = delete;
    PictureDecodeAhead& operator=(const PictureDecodeAhead&) = delete;

    // Starts decoding `path`, or gives an empty ticket when the limit is reached.
    Ticket request(const QString& path);

    // The picture of `path` and its size before reduction, as
    // MessagePdfRenderer::pictureWithContentsOfFile gives them: from the ticket when there is
    // one (waiting for it, or decoding here if the helper has not begun it).
    QImage take(const Ticket& ticket, const QString& path, QSize* sourceSize);

private:
    const int limit_;
    std::atomic<int> outstanding_ = 0;
    JobQueue helper_{JobQueue::Pending::Drop};
};
