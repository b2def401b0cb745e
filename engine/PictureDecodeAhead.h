#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Decodes pictures on a helper thread ahead of the drawing that needs them: the decode at a
// reduced size depends on the file alone, so it can run on another core while earlier rows are
// drawn. At most `limit` pictures are waiting or decoded at once; past that, a picture is
// decoded by the one who takes it.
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
    void work();

    const int limit_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Ticket> waiting_;
    int outstanding_ = 0;
    bool stopping_ = false;
    std::thread helper_;
};
