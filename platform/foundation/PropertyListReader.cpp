/*
 * Parses property-list bytes into QVariant trees, using the binary reader when the data starts
 * with "bplist" and the XML reader otherwise. Both readers signal malformed input by throwing
 * Broken, which readBinary() and readXml() catch and turn into std::nullopt, so callers never
 * receive a partial tree. The binary reader follows object references from the trailer's top
 * object, limited by depth and by a visit budget. The XML reader streams elements and keeps a
 * stack of open containers, attaching each finished value to the innermost one or making it the
 * single root.
 */
#include "platform/foundation/PropertyListReader.h"

#include "platform/foundation/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kAppleEpoch = 978307200;
// Dates further than this from 2001 (about 3,000 years) are not dates any phone wrote.
constexpr double kMaxDateSeconds = 1.0e11;

struct Broken {};

// Non-finite or out-of-range seconds give an invalid QDateTime instead of failing the parse.
// Otherwise 0.5 seconds becomes kAppleEpoch * 1000 + 500 milliseconds since the Unix epoch, in
// UTC.
QVariant dateFromAppleSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds) {
        return QVariant(QDateTime());
    }
    return QVariant(QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround((seconds + static_cast<double>(kAppleEpoch)) * 1000.0)),
        QTimeZone::utc()));
}

// The XML form spells an archive reference as a one-key dictionary.
QVariant finishDictionary(QVariantMap map) {
    // Only a dictionary whose single key is CF$UID, with a value that converts to a non-negative
    // integer, becomes a PlistUid; anything else stays an ordinary map.
    if (map.size() == 1 && map.contains(QStringLiteral("CF$UID"))) {
        bool ok = false;
        const qint64 uid = map.value(QStringLiteral("CF$UID")).toLongLong(&ok);
        if (ok && uid >= 0) {
            return QVariant::fromValue(PlistUid{static_cast<quint64>(uid)});
        }
    }
    return QVariant(std::move(map));
}

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data)
        : bytes_(reinterpret_cast<const std::uint8_t*>(data.constData())),
          size_(static_cast<std::uint64_t>(data.size())),
          // Every reference costs at least one byte, so an honest file visits no more objects
          // than it has bytes; more means shared objects are being multiplied.
          budget_(static_cast<std::uint64_t>(data.size()) + 1) {}

    QVariant root() {
        constexpr std::uint64_t kTrailer = 32;
        if (size_ < 8 + kTrailer || std::memcmp(bytes_, "bplist00", 8) != 0) {
            throw Broken{};
        }
        // The trailer is the last 32 bytes: byte 6 gives the offset width, byte 7 the reference
        // width, then come the 8-byte object count, the top object index and the position of the
        // offset table.
        const std::uint64_t trailer = size_ - kTrailer;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        const std::uint64_t count = be(trailer + 8, 8);
        const std::uint64_t top = be(trailer + 16, 8);
        const std::uint64_t table = be(trailer + 24, 8);
        // These checks keep the offset table between the header and the trailer, with room for
        // count entries. In a 100-byte file the trailer starts at 68, so with the table at 60 and
        // one-byte offsets, count can be at most 8.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 ||
            top >= count || table < 8 || table > trailer ||
            count > (trailer - table) / offsetSize_) {
            throw Broken{};
        }
        table_ = table;
        count_ = count;
        return object(top, 0);
    }

private:
    // Reads width bytes as a big-endian number. The bounds test subtracts instead of adding, so a
    // large at cannot overflow it; a width of zero yields 0.
    std::uint64_t be(std::uint64_t at, std::uint64_t width) const {
        if (width > 8 || at > size_ || width > size_ - at) {
            throw Broken{};
        }
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < width; ++i) {
            value = (value << 8) | bytes_[at + i];
        }
        return value;
    }

    std::uint64_t offsetOf(std::uint64_t index) const {
        if (index >= count_) {
            throw Broken{};
        }
        const std::uint64_t offset = be(table_ + index * offsetSize_, offsetSize_);
        // Objects must start after the 8-byte header and before the offset table, so no object is
        // read from the table or the trailer.
        if (offset < 8 || offset >= table_) {
            throw Broken{};
        }
        return offset;
    }

    // The element count after a marker; "at" moves past any extended count.
    std::uint64_t length(std::uint8_t marker, std::uint64_t& at) const {
        // Counts 0 to 14 sit in the marker's low nibble. A nibble of 15 means an integer object
        // follows, 1, 2, 4 or 8 bytes wide. For a 0x5F marker followed by 0x11 0x01 0x2C the count
        // is 300 and at advances by 3.
        const std::uint64_t low = marker & 0x0F;
        if (low != 0x0F) {
            return low;
        }
        const std::uint64_t head = be(at, 1);
        if ((head & 0xF0) != 0x10 || (head & 0x0F) > 3) {
            throw Broken{};
        }
        const std::uint64_t width = 1ULL << (head & 0x0F);
        const std::uint64_t value = be(at + 1, width);
        at += 1 + width;
        return value;
    }

    // Checks that count items of width bytes fit before the offset table.
    void fits(std::uint64_t at, std::uint64_t count, std::uint64_t width) const {
        // Dividing instead of multiplying keeps a huge count from overflowing past the check.
        if (at > table_ || (width != 0 && count > (table_ - at) / width)) {
            throw Broken{};
        }
    }

    QVariant object(std::uint64_t index, int depth) {
        // Every call spends one unit of budget_, repeat visits to a shared object included, so
        // fan-out through shared subtrees stops after size+1 visits, and deep chains stop at
        // kMaxDepth levels.
        if (depth > PropertyListReader::kMaxDepth || budget_ == 0) {
            throw Broken{};
        }
        --budget_;
        std::uint64_t at = offsetOf(index);
        const auto marker = static_cast<std::uint8_t>(be(at, 1));
        ++at;
        const std::uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                return QVariant(marker == 0x09);
            }
            if (marker == 0x00) {
                return QVariant();
            }
            throw Broken{};
        case 0x1: {
            // A low nibble of 0 to 4 selects 1, 2, 4, 8 or 16 bytes. Values narrower than eight
            // bytes are zero-extended, so a one-byte 0xFF reads as 255, and an eight-byte value
            // above the signed range is reinterpreted as signed.
            if (low > 4) {
                throw Broken{};
            }
            // Sixteen-byte integers keep their low half, as the phone reads them.
            const std::uint64_t width = 1ULL << low;
            const std::uint64_t value = width == 16 ? be(at + 8, 8) : be(at, width);
            return QVariant(static_cast<qint64>(value));
        }
        case 0x2: {
            // Marker 0x22 holds a four-byte float, widened to double; 0x23 holds an eight-byte
            // double.
            if (low == 2) {
                const auto bits = static_cast<std::uint32_t>(be(at, 4));
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                return QVariant(static_cast<double>(value));
            }
            if (low == 3) {
                return QVariant(realAt(at));
            }
            throw Broken{};
        }
        case 0x3:
            if (marker != 0x33) {
                throw Broken{};
            }
            // A date is an eight-byte double counting seconds from 2001.
            return dateFromAppleSeconds(realAt(at));
        case 0x4: {
            const std::uint64_t n = length(marker, at);
            fits(at, n, 1);
            return QVariant(
                QByteArray(reinterpret_cast<const char*>(bytes_ + at), static_cast<qsizetype>(n)));
        }
        case 0x5: {
            const std::uint64_t n = length(marker, at);
            fits(at, n, 1);
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(bytes_ + at),
                                              static_cast<qsizetype>(n)));
        }
        case 0x6: {
            // For marker 0x6, n counts big-endian UTF-16 code units, so 2n bytes must fit;
            // surrogate halves are copied as separate code units.
            const std::uint64_t n = length(marker, at);
            fits(at, n, 2);
            QString text(static_cast<qsizetype>(n), Qt::Uninitialized);
            for (std::uint64_t i = 0; i < n; ++i) {
                text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(be(at + 2 * i, 2)));
            }
            return QVariant(text);
        }
        case 0x8:
            // The UID's width is the low nibble plus one, and be() rejects widths over eight, so
            // only UIDs of up to eight bytes parse.
            return QVariant::fromValue(PlistUid{be(at, std::uint64_t{low} + 1)});
        case 0xA:
        // Arrays (0xA) and sets (0xC) both become lists; each entry is a reference of refSize_
        // bytes, resolved through the offset table.
        case 0xC: {
            const std::uint64_t n = length(marker, at);
            fits(at, n, refSize_);
            QVariantList list;
            list.reserve(static_cast<qsizetype>(n));
            for (std::uint64_t i = 0; i < n; ++i) {
                list.append(object(be(at + i * refSize_, refSize_), depth + 1));
            }
            return QVariant(std::move(list));
        }
        case 0xD: {
            // A dictionary stores n key references followed by n value references, so 2n
            // references must fit. Keys must be strings, and a repeated key keeps its last value.
            const std::uint64_t n = length(marker, at);
            fits(at, n, 2 * std::uint64_t{refSize_});
            QVariantMap map;
            for (std::uint64_t i = 0; i < n; ++i) {
                const QVariant key = object(be(at + i * refSize_, refSize_), depth + 1);
                if (key.typeId() != QMetaType::QString) {
                    throw Broken{};
                }
                map.insert(key.toString(),
                           object(be(at + (n + i) * refSize_, refSize_), depth + 1));
            }
            return finishDictionary(std::move(map));
        }
        default:
            throw Broken{};
        }
    }

    double realAt(std::uint64_t at) const {
        const std::uint64_t bits = be(at, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    const std::uint8_t* bytes_;
    std::uint64_t size_;
    std::uint64_t budget_;
    std::uint64_t table_ = 0;
    std::uint64_t count_ = 0;
    std::uint8_t offsetSize_ = 0;
    std::uint8_t refSize_ = 0;
};

// One open array or dictionary of the XML form.
struct Container {
    // hasKey is true between a dict's key element and its value; list collects array items and map
    // collects dictionary entries.
    bool isDict = false;
    QVariantList list;
    QVariantMap map;
    QString key;
    bool hasKey = false;
};

class XmlReader {
public:
    explicit XmlReader(const QByteArray& data) : xml_(data) {}

    QVariant root() {
        if (!xml_.readNextStartElement() || xml_.name() != u"plist") {
            throw Broken{};
        }
        std::optional<QVariant> result;
        // text() and skipCurrentElement() consume scalar and key elements whole, so the only end
        // tags this loop meets are plist, dict and array; any other end tag fails.
        while (xml_.readNext() != QXmlStreamReader::Invalid && !xml_.atEnd()) {
            if (xml_.isEndElement()) {
                if (xml_.name() == u"plist") {
                    break;
                }
                if (stack_.empty() || (xml_.name() != u"dict" && xml_.name() != u"array")) {
                    throw Broken{};
                }
                Container done = std::move(stack_.back());
                stack_.pop_back();
                // A dict that closes while a key is still waiting for its value is malformed.
                if (done.hasKey) {
                    throw Broken{};
                }
                add(done.isDict ? finishDictionary(std::move(done.map))
                                : QVariant(std::move(done.list)),
                    result);
                continue;
            }
            // Character data, comments and other tokens that are not elements are ignored here.
            if (!xml_.isStartElement()) {
                continue;
            }
            const auto name = xml_.name();
            if (name == u"dict" || name == u"array") {
                // Nesting stops at kMaxDepth open containers, and a second top-level container
                // after the root is rejected.
                if (static_cast<int>(stack_.size()) >= PropertyListReader::kMaxDepth ||
                    (stack_.empty() && result)) {
                    throw Broken{};
                }
                stack_.push_back(Container{name == u"dict", {}, {}, {}, false});
                continue;
            }
            if (name == u"key") {
                if (stack_.empty() || !stack_.back().isDict || stack_.back().hasKey) {
                    throw Broken{};
                }
                stack_.back().key = text();
                stack_.back().hasKey = true;
                continue;
            }
            add(scalar(), result);
        }
        // This catches XML errors, containers left open, and a plist element with no value inside.
        if (xml_.hasError() || !stack_.empty() || !result) {
            throw Broken{};
        }
        return *result;
    }

private:
    QString text() {
        const QString value = xml_.readElementText();
        if (xml_.hasError()) {
            throw Broken{};
        }
        return value;
    }

    QVariant scalar() {
        const auto name = xml_.name().toString();
        // true and false are empty elements, so their content is skipped rather than read as text.
        if (name == u"true" || name == u"false") {
            xml_.skipCurrentElement();
            return QVariant(name == u"true");
        }
        // The text is trimmed first, so a string loses its leading and trailing whitespace.
        const QString value = text().trimmed();
        bool ok = true;
        if (name == u"string") {
            return QVariant(value);
        }
        if (name == u"integer") {
            // The signed parse comes first; a value that fits only as unsigned, above the qint64
            // maximum, is reinterpreted as qint64.
            const qint64 number = value.toLongLong(&ok);
            if (ok) {
                return QVariant(number);
            }
            const quint64 unsignedNumber = value.toULongLong(&ok);
            if (!ok) {
                throw Broken{};
            }
            return QVariant(static_cast<qint64>(unsignedNumber));
        }
        if (name == u"real") {
            const double number = value.toDouble(&ok);
            if (!ok) {
                throw Broken{};
            }
            return QVariant(number);
        }
        if (name == u"data") {
            return QVariant(QByteArray::fromBase64(value.toLatin1()));
        }
        if (name == u"date") {
            // Unlike binary dates, XML dates have no range limit: any valid ISO date is accepted
            // and converted to UTC.
            QDateTime date = QDateTime::fromString(value, Qt::ISODate);
            if (!date.isValid()) {
                throw Broken{};
            }
            return QVariant(date.toUTC());
        }
        throw Broken{};
    }

    // With no open container the value becomes the root, which can be set only once. Inside a dict
    // the value needs a pending key, and a repeated key overwrites the earlier value.
    void add(QVariant value, std::optional<QVariant>& result) {
        if (stack_.empty()) {
            if (result) {
                throw Broken{};
            }
            result = std::move(value);
            return;
        }
        Container& top = stack_.back();
        if (!top.isDict) {
            top.list.append(std::move(value));
            return;
        }
        if (!top.hasKey) {
            throw Broken{};
        }
        top.map.insert(top.key, std::move(value));
        top.hasKey = false;
    }

    QXmlStreamReader xml_;
    std::vector<Container> stack_;
};

} // namespace

std::optional<QVariant> PropertyListReader::read(const QByteArray& data) {
    // Only the six-byte prefix is checked here; the binary reader then requires the full bplist00
    // magic.
    return data.startsWith("bplist") ? readBinary(data) : readXml(data);
}

std::optional<QVariant> PropertyListReader::readBinary(const QByteArray& data) {
    try {
        return BinaryReader(data).root();
    } catch (const Broken&) {
        return std::nullopt;
    }
}

std::optional<QVariant> PropertyListReader::readXml(const QByteArray& data) {
    try {
        return XmlReader(data).root();
    } catch (const Broken&) {
        return std::nullopt;
    }
}
