#include "engine/MixedRecordLookAhead.h"

#include "engine/ExportReadScope.h"
#include "engine/MessagePdfRenderer.h"
#include "support/VelmoraLogger.h"

#include <memory>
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

MixedRecordLookAhead::~MixedRecordLookAhead() = default;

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

// On the maker's thread. Records ordered past the source's end find nothing to make.
MixedRecordLookAhead::Ahead MixedRecordLookAhead::makeAhead() {
    // The maker's thread reads for the whole time line and ends with this look-ahead, which
    // ends what it holds.
    thread_local const ExportReadScope reading;
    if (sourceEnded_) {
        return {};
    }
    Ahead ahead = make();
    if (ahead.record) {
        // By the time a record leaves this hold, the drawing is well past it.
        madeRecords_.push_back(*ahead.record);
        if (madeRecords_.size() > 2 * depth_ + kDrawnMargin) {
            madeRecords_.pop_front();
        }
    } else if (!ahead.failure) {
        sourceEnded_ = true;
    }
    return ahead;
}

void MixedRecordLookAhead::orderMore() {
    if (ordered_.size() > depth_ / 2) {
        return;
    }
    while (ordered_.size() < depth_) {
        auto task = std::make_shared<std::packaged_task<Ahead()>>([this] { return makeAhead(); });
        ordered_.push_back(task->get_future());
        maker_.post([task] { (*task)(); });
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
        orderMore();
        ahead = ordered_.front().get();
        ordered_.pop_front();
        if (ahead.record || ahead.failure) {
            orderMore();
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
