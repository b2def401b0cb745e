/*
 * Writes a PDF file front to back while counting bytes: every write goes through write(), which
 * adds to offset_ and, after the device's first short write, skips all later writes and sets
 * failed_. beginObject() records offset_ for a number that reserve() handed out, and finish()
 * turns those offsets into the cross-reference table, so objects may come in any order. Streams
 * get their data's byte length and filter in the head.
 */
#include "platform/pdf/PdfObjectWriter.h"

#include "platform/pdf/PdfDictionary.h"

#include <QIODevice>
#include <cstdio>
#include <zlib.h>

namespace {
// zlib's default level: pages are deflated beside the drawing, so the smaller file costs the
// drawing nothing.
constexpr int kCompressionLevel = 6;
} // namespace

PdfObjectWriter::PdfObjectWriter(QIODevice* device) : device_(device) {
}

bool PdfObjectWriter::begin() {
    // The comment's high bytes tell transfer programs that the file is binary.
    write(QByteArrayLiteral("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n"));
    return !failed_;
}

int PdfObjectWriter::reserve() {
    // Starts at -1 so finish() can tell a number reserved but never written; the number is the
    // index, and object 0 is already in the vector, so the first call gives 1.
    offsets_.push_back(-1);
    return static_cast<int>(offsets_.size() - 1);
}

void PdfObjectWriter::write(const char* bytes, qsizetype length) {
    if (failed_) {
        return;
    }
    // A short write counts as failure: later writes are skipped, so offsets stop growing and
    // finish() returns false.
    if (device_->write(bytes, length) != length) {
        failed_ = true;
        return;
    }
    offset_ += length;
}

void PdfObjectWriter::write(const QByteArray& bytes) {
    write(bytes.constData(), bytes.size());
}

void PdfObjectWriter::beginObject(int number) {
    // Records where the "N 0 obj" line starts, which is where the cross-reference entry must
    // point; number must come from reserve() or the index is out of range.
    offsets_[static_cast<std::size_t>(number)] = offset_;
    char head[32];
    const int length = std::snprintf(head, sizeof head, "%d 0 obj\n", number);
    write(head, length);
}

void PdfObjectWriter::writeObject(int number, const QByteArray& body) {
    beginObject(number);
    write(body);
    write(QByteArrayLiteral("\nendobj\n"));
}

void PdfObjectWriter::writeObject(int number, const PdfDictionary& dictionary) {
    writeObject(number, dictionary.bytes());
}

void PdfObjectWriter::writeStream(int number, const PdfDictionary& dictionary,
                                  const QByteArray& data) {
    writeDeflatedStream(number, dictionary, deflated(data));
}

void PdfObjectWriter::writeDeflatedStream(int number, const PdfDictionary& dictionary,
                                          const QByteArray& deflated) {
    writeStream(number, dictionary, deflated, "FlateDecode");
}

void PdfObjectWriter::writeStream(int number, const PdfDictionary& dictionary,
                                  const QByteArray& data, const char* filter) {
    beginObject(number);
    PdfDictionary head;
    head.integer("Length", data.size()).name("Filter", filter).entriesOf(dictionary);
    write(head.bytes());
    write(QByteArrayLiteral("\nstream\n"));
    write(data);
    write(QByteArrayLiteral("\nendstream\nendobj\n"));
}

bool PdfObjectWriter::finish(int root) {
    const qint64 xref = offset_;
    char line[64];
    // Each entry is exactly 20 bytes, as the reserve below assumes: an object at byte 15 gives
    // "0000000015 00000 n " and a newline.
    int length = std::snprintf(line, sizeof line, "xref\n0 %zu\n", offsets_.size());
    write(line, length);
    QByteArray table;
    table.reserve(static_cast<qsizetype>(offsets_.size()) * 20);
    table.append("0000000000 65535 f \n");
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        // A reserved number never written stays a free entry rather than a wrong offset.
        if (offsets_[i] < 0) {
            table.append("0000000000 00000 f \n");
            continue;
        }
        length = std::snprintf(line, sizeof line, "%010lld 00000 n \n",
                               static_cast<long long>(offsets_[i]));
        table.append(line, length);
    }
    write(table);
    PdfDictionary trailer;
    trailer.integer("Size", static_cast<qint64>(offsets_.size())).reference("Root", root);
    write(QByteArrayLiteral("trailer\n") + trailer.bytes() + '\n');
    // The offset taken before the table tells a reader where to find it; "%%%%" prints as "%%".
    length = std::snprintf(line, sizeof line, "startxref\n%lld\n%%%%EOF\n",
                           static_cast<long long>(xref));
    write(line, length);
    return !failed_;
}

QByteArray PdfObjectWriter::deflated(const QByteArray& data) {
    // compressBound gives the most compress2 can need, so one call does it; size then holds the
    // real length and the buffer is cut to it. On failure an empty array comes back.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                  kCompressionLevel) != Z_OK) {
        return QByteArray();
    }
    out.truncate(static_cast<qsizetype>(size));
    return out;
}
