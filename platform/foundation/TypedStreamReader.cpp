/*
 * Parses a typedstream archive by recursive descent in one pass over the bytes. Reader checks the
 * header, then reads one typed group whose first value must be an object; each object reads its
 * class chain and groups of members up to an end tag, and interpret turns known class names into
 * Qt values. Shared strings (class names, type encodings) sit in one table, and classes, objects
 * and C strings in another; later bytes refer back into them by offset index. Every read checks
 * bounds, depth and a work budget and throws Broken, which unarchiveObject turns into nullopt.
 */
#include "platform/foundation/TypedStreamReader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Head bytes for integers, floats and shared entries; integer() rejects any other byte from 0x80
// to 0x91.
constexpr std::uint8_t kTagInt16 = 0x81;
constexpr std::uint8_t kTagInt32 = 0x82;
constexpr std::uint8_t kTagFloat = 0x83;
constexpr std::uint8_t kTagNew = 0x84;
constexpr std::uint8_t kTagNil = 0x85;
constexpr std::uint8_t kTagEnd = 0x86;
constexpr std::uint8_t kTagInt64 = 0x87;
// A back reference is written as the table index minus this base, so -110 names index 0 and -108
// names index 2.
constexpr std::int64_t kReferenceBase = 110;
// Bounds the recursion through objects, class chains, values and type encodings.
constexpr int kMaxDepth = 200;
// Added to a stored date's seconds to count them from 1970.
constexpr qint64 kSecondsFrom1970To2001 = 978307200;
// Limit on the stored seconds' magnitude; beyond it interpret gives an invalid QDateTime.
constexpr double kMaxDateSeconds = 1.0e11;

// Thrown on any malformed input and caught only in unarchiveObject.
struct Broken {};

// One parsed type from an encoding string, such as "[4c]" giving '[' with count 4 and one 'c'
// child.
struct TypeNode {
    char code = 0;
    std::int64_t count = 0;         // arrays
    std::vector<TypeNode> children; // array element (one) or struct fields
};

// One slot of the object table: a class, an object (finished or still being read) or a C string.
struct Slot {
    // Classes, objects and C strings share one table, so any reference can land on any kind and
    // each use checks the kind it expects.
    enum class Kind { Class, Object, CString } kind = Kind::Object;
    QByteArray className;
    int superclass = -1; // slot of the superclass, -1 at the root
    bool finished = false;
    QVariant value;
};

// A value of a typed group before it is given a meaning by its object's class.
struct Value {
    // The type code is kept so interpret can check that each member has the type its class needs.
    char code = 0;
    QVariant value;
};

class Reader {
public:
    // An honest archive spends at least a byte on nearly every value it holds; the budget allows
    // twice that, so values that cost nothing (arrays of empty structs) cannot multiply without
    // bound.
    explicit Reader(const QByteArray& data) : data_(data), budget_(2 * data.size() + 64) {}

    // Values after the first in the root group are read but not returned.
    QVariant root() {
        readHeader();
        const std::vector<Value> group = readGroup(0);
        if (group.empty() || group.front().code != '@') {
            throw Broken{};
        }
        return group.front().value;
    }

private:
    void need(qsizetype count) const {
        // A negative count is rejected too, so callers can pass derived lengths unchecked.
        if (count < 0 || pos_ + count > data_.size()) {
            throw Broken{};
        }
    }

    std::uint8_t peek() const {
        need(1);
        return static_cast<std::uint8_t>(data_[pos_]);
    }

    std::uint8_t byte() {
        const std::uint8_t b = peek();
        ++pos_;
        return b;
    }

    // Example: bytes 01 02 with size 2 give 0x0201 when little-endian and 0x0102 when big-endian.
    std::uint64_t raw(int size) {
        need(size);
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            const auto b = static_cast<std::uint8_t>(data_[pos_ + i]);
            const int shift = bigEndian_ ? 8 * (size - 1 - i) : 8 * i;
            value |= static_cast<std::uint64_t>(b) << shift;
        }
        pos_ += size;
        return value;
    }

    // The first byte must be 4, then a length-prefixed signature fixes the byte order that raw
    // uses for every later value.
    void readHeader() {
        if (byte() != 4) {
            throw Broken{};
        }
        const int length = byte();
        need(length);
        const QByteArray signature = data_.mid(pos_, length);
        pos_ += length;
        if (signature == "streamtyped") {
            bigEndian_ = false;
        } else if (signature == "typedstream") {
            bigEndian_ = true;
        } else {
            throw Broken{};
        }
        // The integer after the signature is read and its value not used.
        integer(byte());
    }

    // An integer whose head byte has been read.
    std::int64_t integer(std::uint8_t head) {
        switch (head) {
        case kTagInt16:
            return static_cast<std::int16_t>(raw(2));
        case kTagInt32:
            return static_cast<std::int32_t>(raw(4));
        case kTagInt64:
            return static_cast<std::int64_t>(raw(8));
        default:
            break;
        }
        if (head >= 0x80 && head <= 0x91) {
            throw Broken{};
        }
        return static_cast<std::int8_t>(head);
    }

    // Example: a bare 0xC8 is taken as 200, where integer() would give -56. Lengths beyond the
    // remaining bytes are rejected, so no read can run past the data.
    qsizetype length() {
        const std::uint8_t head = byte();
        // Tolerated: a bare byte above the tags as an unsigned length.
        const std::int64_t value = head >= 0x92 ? head : integer(head);
        if (value < 0 || value > data_.size() - pos_) {
            throw Broken{};
        }
        return static_cast<qsizetype>(value);
    }

    // Example: with a table of 3 entries only -110 to -108 are accepted, giving indices 0 to 2.
    std::size_t reference(std::uint8_t head, std::size_t tableSize) {
        const std::int64_t value = integer(head);
        if (value < -kReferenceBase ||
            value >= static_cast<std::int64_t>(tableSize) - kReferenceBase) {
            throw Broken{};
        }
        return static_cast<std::size_t>(value + kReferenceBase);
    }

    QByteArray unsharedBytes() {
        const qsizetype count = length();
        const QByteArray bytes = data_.mid(pos_, count);
        pos_ += count;
        return bytes;
    }

    // Index into strings_, or nullopt for nil.
    std::optional<std::size_t> sharedStringIndex() {
        const std::uint8_t head = byte();
        if (head == kTagNil) {
            return std::nullopt;
        }
        if (head == kTagNew) {
            strings_.push_back(unsharedBytes());
            return strings_.size() - 1;
        }
        return reference(head, strings_.size());
    }

    // nullopt for nil.
    std::optional<QByteArray> sharedString() {
        const std::optional<std::size_t> index = sharedStringIndex();
        if (!index) {
            return std::nullopt;
        }
        return strings_[*index];
    }

    // Every charge lowers the budget set in the constructor, and running out throws.
    void spend(qsizetype cost) {
        budget_ -= cost;
        if (budget_ < 0) {
            throw Broken{};
        }
    }

    // Slot of the first class of a chain, -1 for nil.
    int classChain(int depth) {
        if (depth > kMaxDepth) {
            throw Broken{};
        }
        const std::uint8_t head = byte();
        if (head == kTagNil) {
            return -1;
        }
        if (head != kTagNew) {
            const std::size_t index = reference(head, slots_.size());
            if (slots_[index].kind != Slot::Kind::Class) {
                throw Broken{};
            }
            return static_cast<int>(index);
        }
        const std::optional<QByteArray> name = sharedString();
        if (!name) {
            throw Broken{};
        }
        integer(byte()); // class version
        const int index = static_cast<int>(slots_.size());
        // Pushed before the superclass is read, so this class takes the next index ahead of its
        // superclasses.
        slots_.push_back(Slot{Slot::Kind::Class, *name, -1, true, QVariant()});
        const int superclass = classChain(depth + 1);
        slots_[static_cast<std::size_t>(index)].superclass = superclass;
        return index;
    }

    // Names run leaf first. The size bound ends the walk when a chain loops, as it can when a
    // superclass reference names a class still being read.
    QStringList classNames(int slot) const {
        QStringList names;
        for (int i = slot; i >= 0 && names.size() <= kMaxDepth;
             i = slots_[static_cast<std::size_t>(i)].superclass) {
            names << QString::fromLatin1(slots_[static_cast<std::size_t>(i)].className);
        }
        return names;
    }

    // One encoding may hold several types in a row, each giving one value of the group; an empty
    // encoding is rejected.
    std::vector<TypeNode> parseTypes(const QByteArray& encoding) const {
        qsizetype at = 0;
        std::vector<TypeNode> types;
        while (at < encoding.size()) {
            types.push_back(parseType(encoding, at, 0));
        }
        if (types.empty()) {
            throw Broken{};
        }
        return types;
    }

    TypeNode parseType(const QByteArray& encoding, qsizetype& at, int depth) const {
        if (at >= encoding.size() || depth > kMaxDepth) {
            throw Broken{};
        }
        TypeNode node;
        node.code = encoding[at++];
        switch (node.code) {
        case '[': {
            std::int64_t count = 0;
            while (at < encoding.size() && encoding[at] >= '0' && encoding[at] <= '9') {
                // Capping the count at the data size stops overflow, and the cost of reading the
                // elements is bounded by spend.
                count = count * 10 + (encoding[at++] - '0');
                if (count > data_.size()) {
                    throw Broken{};
                }
            }
            node.count = count;
            node.children.push_back(parseType(encoding, at, depth + 1));
            if (at >= encoding.size() || encoding[at++] != ']') {
                throw Broken{};
            }
            return node;
        }
        case '{': {
            // The struct name up to '=' is skipped; fields follow until '}', so "{pt=ii}" gives
            // two 'i' children and "{}" none.
            while (at < encoding.size() && encoding[at] != '=' && encoding[at] != '}') {
                ++at;
            }
            if (at < encoding.size() && encoding[at] == '=') {
                ++at;
            }
            while (at < encoding.size() && encoding[at] != '}') {
                node.children.push_back(parseType(encoding, at, depth + 1));
            }
            if (at >= encoding.size()) {
                throw Broken{};
            }
            ++at;
            return node;
        }
        case '@':
        case '#':
        case ':':
        case '*':
        case '+':
        case '%':
        case 'c':
        case 'C':
        case 'B':
        case 's':
        case 'S':
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'q':
        case 'Q':
        case 'f':
        case 'd':
            // Scalar codes have no children; any code not listed rejects the whole archive.
            return node;
        default:
            throw Broken{};
        }
    }

    // A type encoding is parsed once however often the stream refers back to it, so a long
    // encoding repeated by one-byte references costs its length once.
    const std::vector<TypeNode>& groupTypes(std::size_t index) {
        // types_ grows lazily to match strings_, and its entries stay empty until an encoding is
        // first used as one.
        if (types_.size() < strings_.size()) {
            types_.resize(strings_.size());
        }
        std::optional<std::vector<TypeNode>>& types = types_[index];
        if (!types) {
            spend(strings_[index].size());
            types = parseTypes(strings_[index]);
        }
        return *types;
    }

    std::vector<Value> readGroup(int depth) {
        const std::optional<std::size_t> encoding = sharedStringIndex();
        if (!encoding) {
            throw Broken{};
        }
        // Copied: reading the values may add strings and move the cache.
        const std::vector<TypeNode> types = groupTypes(*encoding);
        std::vector<Value> values;
        for (const TypeNode& type : types) {
            values.push_back(Value{type.code, readValue(type, depth)});
        }
        return values;
    }

    QVariant readValue(const TypeNode& type, int depth) {
        if (depth > kMaxDepth) {
            throw Broken{};
        }
        // Each value costs one unit, so repeated empty values still drain the budget.
        spend(1);
        switch (type.code) {
        case '@':
            return readObject(depth + 1);
        // A class value gives its name only; its superclass chain is read and kept in the table.
        case '#': {
            const int slot = classChain(depth + 1);
            return slot < 0 ? QVariant()
                            : QVariant(QString::fromLatin1(
                                  slots_[static_cast<std::size_t>(slot)].className));
        }
        case ':':
        case '%': {
            const std::optional<QByteArray> name = sharedString();
            return name ? QVariant(QString::fromLatin1(*name)) : QVariant();
        }
        case '*':
            return readCString();
        // Unshared bytes, or a single nil tag for none.
        case '+': {
            if (peek() == kTagNil) {
                ++pos_;
                return QVariant();
            }
            return unsharedBytes();
        }
        case 'c':
            return QVariant(static_cast<qlonglong>(static_cast<std::int8_t>(byte())));
        case 'C':
            return QVariant(static_cast<qlonglong>(byte()));
        case 'B':
            return QVariant(byte() != 0);
        case 'Q':
            return QVariant(static_cast<qulonglong>(integer(byte())));
        case 's':
        case 'S':
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'q':
            return QVariant(static_cast<qlonglong>(integer(byte())));
        case 'f':
        case 'd':
            return QVariant(readFloat(type.code));
        case '[': {
            const TypeNode& element = type.children.front();
            // Char arrays are returned whole as bytes; other arrays become lists read one element
            // at a time.
            if (element.code == 'c' || element.code == 'C') {
                need(static_cast<qsizetype>(type.count));
                const QByteArray bytes = data_.mid(pos_, static_cast<qsizetype>(type.count));
                pos_ += static_cast<qsizetype>(type.count);
                return bytes;
            }
            QVariantList list;
            for (std::int64_t i = 0; i < type.count; ++i) {
                list << readValue(element, depth + 1);
            }
            return list;
        }
        case '{': {
            QVariantList fields;
            for (const TypeNode& field : type.children) {
                fields << readValue(field, depth + 1);
            }
            return fields;
        }
        default:
            throw Broken{};
        }
    }

    // A head other than the float tag means the number was written as an integer, e.g. head 0x03
    // gives 3.0.
    double readFloat(char code) {
        const std::uint8_t head = byte();
        if (head != kTagFloat) {
            return static_cast<double>(integer(head));
        }
        if (code == 'f') {
            // The four or eight bytes are reinterpreted bit for bit as an IEEE float or double.
            const auto bits = static_cast<std::uint32_t>(raw(4));
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        const std::uint64_t bits = raw(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    QVariant readCString() {
        const std::uint8_t head = byte();
        if (head == kTagNil) {
            return QVariant();
        }
        // A new C string takes its text from the shared strings and a slot in the object table, so
        // later references to that slot give the same text.
        if (head == kTagNew) {
            const std::optional<QByteArray> text = sharedString();
            if (!text) {
                throw Broken{};
            }
            slots_.push_back(Slot{Slot::Kind::CString, QByteArray(), -1, true, *text});
            return *text;
        }
        const Slot& slot = slots_[reference(head, slots_.size())];
        if (slot.kind != Slot::Kind::CString) {
            throw Broken{};
        }
        return slot.value;
    }

    QVariant readObject(int depth) {
        if (depth > kMaxDepth) {
            throw Broken{};
        }
        const std::uint8_t head = byte();
        if (head == kTagNil) {
            return QVariant();
        }
        if (head != kTagNew) {
            const Slot& slot = slots_[reference(head, slots_.size())];
            if (slot.kind != Slot::Kind::Object) {
                throw Broken{};
            }
            // An object that refers to itself while being read has no value yet.
            return slot.finished ? slot.value : QVariant();
        }
        // The slot is reserved before the class and members are read, so a reference to this
        // object from inside itself finds it unfinished.
        const std::size_t index = slots_.size();
        slots_.push_back(Slot{});
        const int classSlot = classChain(depth + 1);
        if (classSlot < 0) {
            throw Broken{};
        }
        std::vector<Value> members;
        while (peek() != kTagEnd) {
            for (Value& value : readGroup(depth + 1)) {
                members.push_back(std::move(value));
            }
        }
        // Consumes the end tag that stopped the loop.
        ++pos_;
        // A class interpret does not know gives a null QVariant, yet the slot is still filled for
        // later references.
        const QVariant value = interpret(classNames(classSlot), members);
        slots_[index].value = value;
        slots_[index].finished = true;
        return value;
    }

    static bool isA(const QStringList& classes, const char* name) {
        return classes.contains(QLatin1String(name));
    }

    // The first class name found anywhere in the chain decides, so a subclass whose chain holds
    // NSString is read as a string.
    static QVariant interpret(const QStringList& classes, const std::vector<Value>& members) {
        if (isA(classes, "NSAttributedString")) {
            if (members.empty() || members.front().code != '@' ||
                (!members.front().value.isNull() &&
                 members.front().value.typeId() != QMetaType::QString)) {
                throw Broken{};
            }
            return members.front().value;
        }
        if (isA(classes, "NSString")) {
            if (members.size() != 1 || members.front().code != '+') {
                throw Broken{};
            }
            // The decoding is lenient: invalid bytes become replacement characters instead of
            // failing.
            return QString::fromUtf8(members.front().value.toByteArray());
        }
        if (isA(classes, "NSArray") || isA(classes, "NSSet")) {
            return collection(members);
        }
        if (isA(classes, "NSDictionary")) {
            return dictionary(members);
        }
        if (isA(classes, "NSNumber")) {
            // The C string naming the type, then the value in that type.
            if (members.size() != 2 || members[0].code != '*') {
                throw Broken{};
            }
            return members[1].value;
        }
        if (isA(classes, "NSData")) {
            // The first member is the byte count and must equal the length of the char array after
            // it.
            if (members.size() != 2 || members[1].code != '[' ||
                members[0].value.toLongLong() != members[1].value.toByteArray().size()) {
                throw Broken{};
            }
            return members[1].value;
        }
        if (isA(classes, "NSDate")) {
            if (members.size() != 1 || members[0].code != 'd') {
                throw Broken{};
            }
            // A date no clock could have written is kept as an unknown date.
            const double seconds = members[0].value.toDouble();
            if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds) {
                return QDateTime();
            }
            // Example: 1.5 stored seconds give (1.5 + 978307200) * 1000 = 978307201500
            // milliseconds.
            return QDateTime::fromMSecsSinceEpoch(
                std::llround((seconds + kSecondsFrom1970To2001) * 1000.0), QTimeZone::utc());
        }
        return QVariant();
    }

    // The first member is an int count and the rest must be objects in whole entries, so a
    // dictionary with 2 entries has 1 + 2 * 2 = 5 members.
    static void requireCount(const std::vector<Value>& members, std::size_t perEntry) {
        if (members.empty() || (members[0].code != 'i' && members[0].code != 'I')) {
            throw Broken{};
        }
        const qlonglong count = members[0].value.toLongLong();
        const std::size_t entries = members.size() - 1;
        if (count < 0 || entries % perEntry != 0 ||
            static_cast<qulonglong>(count) != entries / perEntry) {
            throw Broken{};
        }
        for (std::size_t i = 1; i < members.size(); ++i) {
            if (members[i].code != '@') {
                throw Broken{};
            }
        }
    }

    static QVariant collection(const std::vector<Value>& members) {
        requireCount(members, 1);
        QVariantList list;
        for (std::size_t i = 1; i < members.size(); ++i) {
            list << members[i].value;
        }
        return list;
    }

    static QVariant dictionary(const std::vector<Value>& members) {
        requireCount(members, 2);
        QVariantMap map;
        // Members pair up as key then value; keys must be strings, and a repeated key keeps the
        // later value.
        for (std::size_t i = 1; i + 1 < members.size(); i += 2) {
            if (members[i].value.typeId() != QMetaType::QString) {
                throw Broken{};
            }
            map.insert(members[i].value.toString(), members[i + 1].value);
        }
        return map;
    }

    // Held by reference, so the archive bytes must outlive the Reader, as they do inside
    // unarchiveObject.
    const QByteArray& data_;
    qsizetype pos_ = 0;
    bool bigEndian_ = false;
    qsizetype budget_;
    std::vector<QByteArray> strings_;
    // Parallel to strings_ by index; empty until that string is used as a type encoding.
    std::vector<std::optional<std::vector<TypeNode>>> types_;
    std::vector<Slot> slots_;
};

} // namespace

// Each call builds a fresh Reader, so no tables or budget carry over between archives.
std::optional<QVariant> TypedStreamReader::unarchiveObject(const QByteArray& data) {
    try {
        return Reader(data).root();
    } catch (const Broken&) {
        return std::nullopt;
    }
}
