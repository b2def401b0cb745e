#include "engine/PictureDecodeAhead.h"

#include "engine/MessagePdfRenderer.h"

#include <algorithm>

struct PictureDecodeAhead::Job {
    enum class State { Waiting, Decoding, Done };
    QString path;
    State state = State::Waiting;
    QImage image;
    QSize sourceSize;
};

PictureDecodeAhead::PictureDecodeAhead(int limit) : limit_(limit) {
    if (limit_ > 0) {
        helper_ = std::thread([this] { work(); });
    }
}

PictureDecodeAhead::~PictureDecodeAhead() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    if (helper_.joinable()) {
        helper_.join();
    }
}

PictureDecodeAhead::Ticket PictureDecodeAhead::request(const QString& path) {
    if (path.isEmpty() || limit_ <= 0) {
        return {};
    }
    std::lock_guard guard(lock_);
    if (outstanding_ >= limit_) {
        return {};
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    waiting_.push_back(job);
    ++outstanding_;
    changed_.notify_all();
    return job;
}

QImage PictureDecodeAhead::take(const Ticket& ticket, const QString& path, QSize* sourceSize) {
    if (ticket) {
        std::unique_lock guard(lock_);
        --outstanding_;
        if (ticket->state == Job::State::Waiting) {
            // Not begun: decoding it here is quicker than waiting behind the others.
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
        } else {
            changed_.wait(guard, [&] { return ticket->state == Job::State::Done; });
            if (sourceSize) {
                *sourceSize = ticket->sourceSize;
            }
            return std::move(ticket->image);
        }
    }
    return MessagePdfRenderer::pictureWithContentsOfFile(path, sourceSize);
}

void PictureDecodeAhead::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) {
            return;
        }
        Ticket job = waiting_.front();
        waiting_.pop_front();
        job->state = Job::State::Decoding;
        guard.unlock();
        QSize sourceSize;
        QImage image = MessagePdfRenderer::pictureWithContentsOfFile(job->path, &sourceSize);
        guard.lock();
        job->image = std::move(image);
        job->sourceSize = sourceSize;
        job->state = Job::State::Done;
        changed_.notify_all();
    }
}
