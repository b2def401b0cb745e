#include "engine/MixedRecordLookAhead.h"

#include "engine/MessagePdfRenderer.h"
#include "support/VelmoraLogger.h"

#include <utility>

namespace {
const QString kAttachment = QStringLiteral("attachment");
// Pictures decoded ahead at most: enough to keep the helper busy, few enough to bound memory.
constexpr int kPicturesAhead = 8;
// Records the drawing holds at most besides those waiting: the one drawn and its continuation.
constexpr std::size_t kDrawnMargin = 8;
} // namespace

MixedRecordLookAhead::MixedRecordLookAhead(Source source, int records)
    : source_(std::move(source)), depth_(records > 0 ? static_cast<std::size_t>(records) : 0),
      decoder_(records > 0 ? kPicturesAhead : 0) {
}

MixedRecordLookAhead::~MixedRecordLookAhead() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    space_.notify_all();
    if (maker_.joinable()) {
        maker_.join();
    }
}

MixedRecordLookAhead::Ahead MixedRecordLookAhead::make() {
    Ahead ahead;
    const VelmoraLogger::CaptureScope capture(&ahead.entries);
    try {
        ahead.record = source_();
    } catch (...) {
        ahead.failure = std::current_exception();
    }
    if (ahead.record) {
        if (const auto path = ahead.record->constFind(kAttachment);
            path != ahead.record->constEnd()) {
            ahead.decode = decoder_.request(*path);
        }
    }
    return ahead;
}

void MixedRecordLookAhead::work() {
    for (;;) {
        {
            std::unique_lock guard(lock_);
            if (ahead_.size() >= depth_) {
                makerWaits_ = true;
                space_.wait(guard, [&] { return stopping_ || ahead_.size() <= depth_ / 2; });
                makerWaits_ = false;
            }
            if (stopping_) {
                return;
            }
        }
        Ahead ahead = make();
        const bool last = !ahead.record && !ahead.failure;
        if (ahead.record) {
            // By the time a record leaves this hold, the drawing is well past it.
            madeRecords_.push_back(*ahead.record);
            if (madeRecords_.size() > 2 * depth_ + kDrawnMargin) {
                madeRecords_.pop_front();
            }
        }
        bool wake = false;
        {
            std::lock_guard guard(lock_);
            ahead_.push_back(std::move(ahead));
            wake = takerWaits_;
        }
        if (wake) {
            made_.notify_one();
        }
        if (last) {
            return;
        }
    }
}

std::optional<MixedRecordLookAhead::Record> MixedRecordLookAhead::next() {
    if (ended_) {
        return std::nullopt;
    }
    Ahead ahead;
    if (depth_ == 0) {
        ahead = make();
    } else {
        if (!maker_.joinable()) {
            maker_ = std::thread([this] { work(); });
        }
        std::unique_lock guard(lock_);
        if (ahead_.empty()) {
            takerWaits_ = true;
            made_.wait(guard, [&] { return !ahead_.empty(); });
            takerWaits_ = false;
        }
        ahead = std::move(ahead_.front());
        ahead_.pop_front();
        const bool wake = makerWaits_ && ahead_.size() <= depth_ / 2;
        guard.unlock();
        if (wake) {
            space_.notify_one();
        }
    }
    VelmoraLogger::writeHeld(ahead.entries);
    dropUntaken();
    if (ahead.failure) {
        std::rethrow_exception(ahead.failure);
    }
    if (!ahead.record) {
        ended_ = true;
        return std::nullopt;
    }
    if (ahead.decode) {
        handedPath_ = ahead.record->value(kAttachment);
        handedDecode_ = std::move(ahead.decode);
    }
    return std::move(ahead.record);
}

void MixedRecordLookAhead::dropUntaken() {
    // A record skipped before its picture was drawn: its decode must not hold a place ahead.
    if (handedDecode_) {
        decoder_.take(std::exchange(handedDecode_, {}), QString(), nullptr);
    }
    handedPath_.clear();
}

QImage MixedRecordLookAhead::picture(const QString& path) {
    if (handedDecode_ && path == handedPath_) {
        lastPicture_ = decoder_.take(std::exchange(handedDecode_, {}), path, nullptr);
        handedPath_.clear();
    } else if (path != lastPath_ || lastPicture_.isNull()) {
        lastPicture_ = MessagePdfRenderer::pictureWithContentsOfFile(path, nullptr);
    }
    lastPath_ = path;
    return lastPicture_;
}
