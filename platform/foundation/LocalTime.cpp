#include "platform/foundation/LocalTime.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::mutex zoneMutex;
QTimeZone pinnedZone; // invalid: the system's zone
unsigned zoneGeneration = 0;

// Zones change their offset on quarter hours at the finest, so one offset serves a whole
// quarter-hour bucket; a run reads its rows in date order, so the last bucket is nearly always hit.
constexpr qint64 kBucket = 900;

struct BucketCache {
    unsigned generation = ~0U;
    qint64 bucket = 0;
    int offset = 0;
    bool valid = false;
};

// Whole UTC days whose offset is the same at their first and last second, as nearly every day
// of a zone is: an export reads conversation after conversation over the same days, so each
// day's offset is worked out once instead of once per conversation. Direct-mapped, so its
// memory is bounded; emptied when the zone is pinned anew or TZ changes.
constexpr qint64 kDay = 86400;
constexpr std::size_t kDaySlots = 4096;

struct DaySlot {
    qint64 day = 0;
    int offset = 0;
    unsigned generation = ~0U;
    bool uniform = false; // false: the offset changes that day
};

struct DayCache {
    std::vector<DaySlot> slots;
    QByteArray tz;
    bool tzSet = false;

    // The slot for day, emptied first when TZ is not what it was.
    DaySlot& slotFor(qint64 day) {
        const char* now = std::getenv("TZ");
        if (slots.empty() || (now != nullptr) != tzSet || (now != nullptr && tz != now)) {
            slots.assign(kDaySlots, DaySlot{});
            tzSet = now != nullptr;
            tz = now != nullptr ? QByteArray(now) : QByteArray();
        }
        return slots[static_cast<std::size_t>(day) % kDaySlots];
    }
};

int computeOffset(qint64 utcSeconds, const QTimeZone& zone) {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC);
    if (zone.isValid()) {
        return zone.offsetFromUtc(moment);
    }
    return moment.toLocalTime().offsetFromUtc();
}

} // namespace

int LocalTime::offsetAt(qint64 utcSeconds) {
    if (!holds(utcSeconds)) {
        return 0;
    }
    thread_local BucketCache cache;
    thread_local DayCache days;
    const qint64 bucket =
        utcSeconds >= 0 ? utcSeconds / kBucket : (utcSeconds - kBucket + 1) / kBucket;
    QTimeZone zone;
    unsigned generation = 0;
    {
        const std::lock_guard<std::mutex> lock(zoneMutex);
        generation = zoneGeneration;
        if (cache.valid && cache.generation == generation && cache.bucket == bucket) {
            return cache.offset;
        }
        zone = pinnedZone;
    }
    const qint64 day = utcSeconds >= 0 ? utcSeconds / kDay : (utcSeconds - kDay + 1) / kDay;
    DaySlot& slot = days.slotFor(day);
    if (slot.generation != generation || slot.day != day) {
        const int first = computeOffset(day * kDay, zone);
        const int last = computeOffset(day * kDay + kDay - 1, zone);
        slot = DaySlot{day, first, generation, first == last};
    }
    // A day with a change is worked out bucket by bucket.
    if (slot.uniform) {
        return slot.offset;
    }
    cache.offset = computeOffset(bucket * kBucket, zone);
    cache.bucket = bucket;
    cache.generation = generation;
    cache.valid = true;
    return cache.offset;
}

std::optional<qint64> LocalTime::localSeconds(qint64 utcSeconds) {
    if (!holds(utcSeconds)) {
        return std::nullopt;
    }
    return utcSeconds + offsetAt(utcSeconds);
}

QString LocalTime::dateText(qint64 utcSeconds) {
    const std::optional<qint64> local = localSeconds(utcSeconds);
    if (!local) {
        return {};
    }
    return QDateTime::fromSecsSinceEpoch(*local, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void LocalTime::setTimeZone(const QTimeZone& zone) {
    const std::lock_guard<std::mutex> lock(zoneMutex);
    pinnedZone = zone;
    ++zoneGeneration;
}
