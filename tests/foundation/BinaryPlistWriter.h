/*
 * Builds binary property lists object by object. add stores each encoded object and returns its
 * index, which containers use as a reference. bytes writes the header, then the objects, an offset
 * table and a trailer. Because references are plain indexes, callers can build cycles or shared
 * children.
 */
#pragma once

#include <QByteArray>
#include <cstring>
#include <vector>

// Hand-built binary property lists: four-byte references and eight-byte offsets, so any shape
// (deep, cyclic, shared) can be written.
class BinaryPlistWriter {
public:
    int add(const QByteArray& object) {
        objects_.push_back(object);
        return static_cast<int>(objects_.size()) - 1;
    }
    // Most significant byte first; e.g. be(0x0102, 4) gives 00 00 01 02.
    static QByteArray be(quint64 value, int width) {
        QByteArray out;
        for (int i = width - 1; i >= 0; --i) {
            out.append(char((value >> (8 * i)) & 0xff));
        }
        return out;
    }
    static QByteArray counted(quint8 type, quint64 count) {
        // A low nibble of 0x0F means the count follows as an integer object, and 0x13 marks an
        // eight-byte integer.
        return QByteArray(1, char(type | 0x0F)) + char(0x13) + be(count, 8);
    }
    static QByteArray ascii(const QByteArray& text) { return counted(0x50, text.size()) + text; }
    static QByteArray array(const std::vector<int>& refs) {
        QByteArray out = counted(0xA0, refs.size());
        for (int ref : refs) {
            out += be(static_cast<quint64>(ref), 4);
        }
        return out;
    }
    static QByteArray dict(const std::vector<int>& keys, const std::vector<int>& values) {
        QByteArray out = counted(0xD0, keys.size());
        for (int ref : keys) {
            out += be(static_cast<quint64>(ref), 4);
        }
        for (int ref : values) {
            out += be(static_cast<quint64>(ref), 4);
        }
        return out;
    }
    static QByteArray date(double seconds) {
        quint64 bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        // 0x33 marks an eight-byte date; the double's bits are written big-endian.
        return QByteArray(1, char(0x33)) + be(bits, 8);
    }
    QByteArray bytes(int top = 0) const {
        QByteArray out("bplist00");
        QByteArray offsets;
        for (const QByteArray& object : objects_) {
            // Each offset is the object's start in the output, recorded before the object is
            // appended.
            offsets += be(static_cast<quint64>(out.size()), 8);
            out += object;
        }
        const quint64 table = static_cast<quint64>(out.size());
        out += offsets;
        // Trailer: six unused bytes, then offset width 8 and reference width 4, matching be(...,8)
        // and be(...,4) above.
        out += QByteArray(6, '\0') + char(8) + char(4);
        // Object count, index of the top object, and where the offset table starts.
        out += be(objects_.size(), 8) + be(static_cast<quint64>(top), 8) + be(table, 8);
        return out;
    }

private:
    std::vector<QByteArray> objects_;
};
