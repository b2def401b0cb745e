/*
 * Decodes pictures ahead for the caller. request reserves one of limit slots with a
 * compare-and-swap loop and posts a job to the helper queue; take frees the slot and gives back
 * the picture. The job's state decides who decodes it: the helper swaps it from Waiting to
 * Decoding, the taker from Waiting to Claimed, and only the side whose swap succeeds decodes, so
 * each picture is decoded once.
 */
#include "engine/PictureDecodeAhead.h"

#include "engine/MessagePdfRenderer.h"

#include <future>
#include <utility>

struct PictureDecodeAhead::Job {
    enum State { Waiting, Claimed, Decoding };
    struct Decoded {
        QImage image;
        QSize sourceSize;
    };
    QString path;
    std::atomic<int> state = Waiting;
    std::promise<Decoded> decoded;
    std::future<Decoded> result = decoded.get_future();
};

PictureDecodeAhead::PictureDecodeAhead(int limit) : limit_(limit) {
}

PictureDecodeAhead::~PictureDecodeAhead() = default;

PictureDecodeAhead::Ticket PictureDecodeAhead::request(const QString& path) {
    if (path.isEmpty() || limit_ <= 0) {
        return {};
    }
    // The count rises only while it is below limit; a failed swap reloads the current count and
    // tests again. Example: limit 8 with 8 outstanding gives an empty ticket.
    int outstanding = outstanding_.load();
    do {
        if (outstanding >= limit_) {
            return {};
        }
    } while (!outstanding_.compare_exchange_weak(outstanding, outstanding + 1));
    auto job = std::make_shared<Job>();
    job->path = path;
    helper_.post([job] {
        int waiting = Job::Waiting;
        if (!job->state.compare_exchange_strong(waiting, Job::Decoding)) {
            return; // taken before it was begun
        }
        Job::Decoded decoded;
        decoded.image =
            MessagePdfRenderer::pictureWithContentsOfFile(job->path, &decoded.sourceSize);
        job->decoded.set_value(std::move(decoded));
    });
    return job;
}

QImage PictureDecodeAhead::take(const Ticket& ticket, const QString& path, QSize* sourceSize) {
    if (ticket) {
        --outstanding_;
        int waiting = Job::Waiting;
        // Not begun: decoding it here is quicker than waiting behind the others.
        if (!ticket->state.compare_exchange_strong(waiting, Job::Claimed)) {
            Job::Decoded decoded = ticket->result.get();
            if (sourceSize) {
                *sourceSize = decoded.sourceSize;
            }
            return std::move(decoded.image);
        }
    }
    return MessagePdfRenderer::pictureWithContentsOfFile(path, sourceSize);
}
