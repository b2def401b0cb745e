/*
 * Emits typedstream bytes into one buffer as a QVariant tree is walked: the constructor writes the
 * header, archive() writes the root under an "@" type, and object() recurses through lists and
 * maps. Three tables shared across the whole walk keep later output short. Type strings and class
 * names are written once and then referenced by index. Classes are numbered in the same slot
 * sequence as objects, and that counter advances for every object, class and C string. References
 * are plain indices, so the order of writes decides every later reference, and a reader must count
 * entries in that same order.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <cstring>
#include <vector>

// Builds typedstream archives (as NSArchiver writes them) for test fixtures: QString as NSString,
// QVariantList as NSArray, QVariantMap as NSDictionary, integers and doubles as NSNumber,
// QByteArray as NSData, a null QVariant as nil; the mutable classes on request.
class TypedStreamWriter {
public:
    // mutableClasses switches to the mutable chains for strings, arrays and dictionaries only;
    // bigEndian picks the signature word and the byte order of every multi-byte integer and
    // double.
    struct Options {
        bool mutableClasses = false;
        bool bigEndian = false;
    };

    static QByteArray archive(const QVariant& root) { return archive(root, Options{false, false}); }

    static QByteArray archive(const QVariant& root, Options options) {
        TypedStreamWriter writer(options);
        writer.group("@");
        writer.object(root);
        return writer.out_;
    }

    // An NSMutableAttributedString with one attribute run over the whole text.
    static QByteArray archiveAttributedString(const QString& text) {
        TypedStreamWriter writer(Options{false, false});
        writer.group("@");
        // object() only knows the types listed in the class comment, so the object start, slot and
        // class chain are written by hand here.
        writer.out_.append(char(0x84));
        writer.newSlot();
        writer.classChain(
            {{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
        writer.group("@");
        writer.object(text);
        // The "iI" group is followed by the integers 1 and the text's UTF-8 byte count, so the
        // single run spans the whole text measured in bytes.
        writer.group("iI");
        writer.integer(1);
        writer.integer(text.toUtf8().size());
        writer.group("@");
        // The value 0 goes through object()'s default branch and is written as an NSNumber.
        writer.object(QVariantMap{{QStringLiteral("__kIMMessagePartAttributeName"), 0}});
        writer.out_.append(char(0x86));
        return writer.out_;
    }

    // An NSDate holding seconds since 2001.
    static QByteArray archiveDate(double seconds) {
        TypedStreamWriter writer(Options{false, false});
        writer.group("@");
        writer.out_.append(char(0x84));
        writer.newSlot();
        writer.classChain({{"NSDate", 0}, {"NSObject", 0}});
        writer.group("d");
        // The double's bit pattern is written raw after 0x83; the options here are fixed, so dates
        // always come out little-endian.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        writer.out_.append(char(0x83));
        writer.raw(bits, 8);
        writer.out_.append(char(0x86));
        return writer.out_;
    }

private:
    struct ClassName {
        const char* name;
        int version;
    };

    // The header is the bytes 4 and 11, an 11-byte signature whose spelling marks the byte order,
    // then 1000 through integer(). That value takes the two-byte form: 0x81, then 0x03E8 as E8 03
    // when little-endian or 03 E8 when big-endian.
    explicit TypedStreamWriter(Options options) : options_(options) {
        out_.append(char(4));
        out_.append(char(11));
        out_.append(options.bigEndian ? "typedstream" : "streamtyped");
        integer(1000);
    }

    // Writes the low size bytes of value, least significant first unless bigEndian; 0x1234 with
    // size 2 gives 34 12, or 12 34 when big-endian.
    void raw(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = options_.bigEndian ? 8 * (size - 1 - i) : 8 * i;
            out_.append(char((value >> shift) & 0xff));
        }
    }

    // Values -110 to 127 fit in one byte. Anything lower, as a signed char, is 0x80 to 0x91, where
    // the tag bytes 0x81 to 0x87 live, so -111 already takes 0x81 plus two bytes. Larger
    // magnitudes step up to 0x82 with four bytes, then 0x87 with eight.
    void integer(std::int64_t value) {
        if (value >= -110 && value <= 127) {
            out_.append(char(value));
        } else if (value >= -32768 && value <= 32767) {
            out_.append(char(0x81));
            raw(static_cast<std::uint64_t>(value), 2);
        } else if (value >= INT32_MIN && value <= INT32_MAX) {
            out_.append(char(0x82));
            raw(static_cast<std::uint64_t>(value), 4);
        } else {
            out_.append(char(0x87));
            raw(static_cast<std::uint64_t>(value), 8);
        }
    }

    // Indices are shifted down by 110, so index 0 becomes -110, the lowest one-byte value (byte
    // 0x92); index 238 and above map past 127 and need the longer forms.
    void reference(int index) { integer(index - 110); }

    // The first time a string is seen it is written in full (0x84, length, bytes) and given the
    // next index in strings_, numbered apart from slots_; later copies become a reference. The
    // first group("@") in archive() gets index 0, so every later "@" costs the single byte 0x92.
    void sharedString(const QByteArray& text) {
        if (strings_.contains(text)) {
            reference(strings_.value(text));
            return;
        }
        const int index = static_cast<int>(strings_.size());
        strings_.insert(text, index);
        out_.append(char(0x84));
        integer(text.size());
        out_.append(text);
    }

    void group(const QByteArray& encoding) { sharedString(encoding); }

    // Returns the current slot and advances; objects, classes and C strings all draw from this one
    // counter.
    int newSlot() { return slots_++; }

    // Walks from the class itself up to its root. A class not seen before takes a slot and writes
    // its shared name and version. The first already-known class is written as a reference and
    // ends the chain, since its superclasses are already on record. A chain of all-new classes
    // ends with 0x85 instead.
    void classChain(const std::vector<ClassName>& chain) {
        for (const ClassName& c : chain) {
            const QByteArray name(c.name);
            if (classes_.contains(name)) {
                reference(classes_.value(name));
                return;
            }
            out_.append(char(0x84));
            classes_.insert(name, newSlot());
            sharedString(name);
            integer(c.version);
        }
        out_.append(char(0x85));
    }

    // A null QVariant becomes 0x85 and takes no slot. Otherwise the object's slot is taken before
    // its class chain, so its index precedes its classes', and every object closes with 0x86.
    void object(const QVariant& value) {
        if (value.isNull()) {
            out_.append(char(0x85));
            return;
        }
        const bool m = options_.mutableClasses;
        out_.append(char(0x84));
        newSlot();
        switch (value.typeId()) {
        case QMetaType::QString: {
            if (m) {
                classChain({{"NSMutableString", 1}, {"NSString", 1}, {"NSObject", 0}});
            } else {
                classChain({{"NSString", 1}, {"NSObject", 0}});
            }
            group("+");
            const QByteArray utf8 = value.toString().toUtf8();
            // The length is the UTF-8 byte count, so non-ASCII text has a larger length than its
            // QChar count.
            integer(utf8.size());
            out_.append(utf8);
            break;
        }
        case QMetaType::QVariantList: {
            if (m) {
                classChain({{"NSMutableArray", 0}, {"NSArray", 0}, {"NSObject", 0}});
            } else {
                classChain({{"NSArray", 0}, {"NSObject", 0}});
            }
            const QVariantList list = value.toList();
            // The count goes under "i", then each element under its own "@", which after its first
            // use is a one-byte reference.
            group("i");
            integer(list.size());
            for (const QVariant& element : list) {
                group("@");
                object(element);
            }
            break;
        }
        case QMetaType::QVariantMap: {
            if (m) {
                classChain({{"NSMutableDictionary", 0}, {"NSDictionary", 0}, {"NSObject", 0}});
            } else {
                classChain({{"NSDictionary", 0}, {"NSObject", 0}});
            }
            const QVariantMap map = value.toMap();
            group("i");
            integer(map.size());
            // QVariantMap iterates its keys in sorted order, so the output does not depend on
            // insertion order; each entry writes its key object, then its value object.
            for (auto it = map.begin(); it != map.end(); ++it) {
                group("@");
                object(it.key());
                group("@");
                object(it.value());
            }
            break;
        }
        case QMetaType::QByteArray: {
            classChain({{"NSData", 0}, {"NSObject", 0}});
            const QByteArray bytes = value.toByteArray();
            group("i");
            integer(bytes.size());
            // The array type carries the length, e.g. 3 bytes give "[3c]", so each distinct length
            // adds a new shared string.
            group("[" + QByteArray::number(bytes.size()) + "c]");
            out_.append(bytes);
            break;
        }
        case QMetaType::Double: {
            classChain({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
            // The C string "d" names the number's type ahead of the value, and through cString()
            // it takes a slot of its own.
            cString("d");
            group("d");
            const double d = value.toDouble();
            std::uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            out_.append(char(0x83));
            raw(bits, 8);
            break;
        }
        // Every other type, bool and int included, is written as a 64-bit integer taken from
        // toLongLong().
        default: {
            classChain({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
            cString("q");
            group("q");
            integer(value.toLongLong());
            break;
        }
        }
        out_.append(char(0x86));
    }

    void cString(const QByteArray& text) {
        group("*");
        out_.append(char(0x84));
        newSlot();
        sharedString(text);
    }

    Options options_;
    QByteArray out_;
    // Maps each shared string to its index, in order of first appearance.
    QHash<QByteArray, int> strings_;
    // Maps class names to their slots, so a class met again in any later chain is written as a
    // reference.
    QHash<QByteArray, int> classes_;
    int slots_ = 0;
};
