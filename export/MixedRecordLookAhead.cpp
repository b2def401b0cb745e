/*
 * Puts a queue of records fetched ahead in front of a record source. Each queued record holds the
 * log entries written while it was produced and a decode request for its attachment. next fills
 * the queue to its depth and writes the front record's held entries. It then keeps that record's
 * decode until picture takes it or the next call drops it. picture prefers that decode, then the
 * picture kept from the previous call with the same path, and otherwise decodes the file directly.
 */
#include "export/MixedRecordLookAhead.h"

#include "export/MessagePdfRenderer.h"
#include "support/VelmoraLogger.h"

#include <utility>

namespace {
const QString kAttachment = QStringLiteral("attachment");
// Pictures decoded ahead at most: enough to keep the helper busy, few enough to bound memory.
constexpr int kPicturesAhead = 8;
} // namespace

MixedRecordLookAhead::MixedRecordLookAhead(Source source, int records)
    : source_(std::move(source)), depth_(records > 0 ? static_cast<std::size_t>(records) : 0),
      decoder_(records > 0 ? kPicturesAhead : 0) {
}

MixedRecordLookAhead::~MixedRecordLookAhead() {
    dropUntaken();
}

void MixedRecordLookAhead::fill() {
    // With depth 0 only the record about to be handed out is fetched.
    while (!ended_ && ahead_.size() < std::max<std::size_t>(depth_, 1)) {
        Ahead ahead;
        std::optional<Record> record;
        {
            const VelmoraLogger::CaptureScope capture(&ahead.entries);
            record = source_();
        }
        if (!record) {
            // Entries logged by the final, empty call are written when next finds the queue empty.
            ended_ = true;
            endEntries_ = std::move(ahead.entries);
            break;
        }
        ahead.record = std::move(*record);
        if (const auto path = ahead.record.constFind(kAttachment);
            path != ahead.record.constEnd()) {
            ahead.decode = decoder_.request(*path);
        }
        ahead_.push_back(std::move(ahead));
    }
}

std::optional<MixedRecordLookAhead::Record> MixedRecordLookAhead::next() {
    fill();
    if (ahead_.empty()) {
        VelmoraLogger::writeHeld(std::exchange(endEntries_, QStringList()));
        return std::nullopt;
    }
    Ahead ahead = std::move(ahead_.front());
    ahead_.pop_front();
    VelmoraLogger::writeHeld(ahead.entries);
    // The previous record's unclaimed decode is released before the new one is kept.
    dropUntaken();
    if (ahead.decode) {
        handedPath_ = ahead.record.value(kAttachment);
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
