#pragma once

#include <QByteArray>
#include <vector>

class PdfDictionary;
class QIODevice;

// The file layer of a PDF: numbered objects written one after the other through a device that
// is already open, then the cross-reference table and the trailer. Object numbers may be taken
// before their objects are written, so pages can refer to objects that only exist at the end.
class PdfObjectWriter {
public:
    explicit PdfObjectWriter(QIODevice* device);

    // Writes the header. False when the device does not take it.
    bool begin();
    // A new object number; its object must be written before finish().
    int reserve();
    // Writes object `number` with the array or value in body.
    void writeObject(int number, const QByteArray& body);
    void writeObject(int number, const PdfDictionary& dictionary);
    // Writes object `number` as a stream of data; dictionary holds the entries besides /Length
    // and /Filter. Data is deflated unless it is already compressed (filter names its filter).
    void writeStream(int number, const PdfDictionary& dictionary, const QByteArray& data);
    void writeStream(int number, const PdfDictionary& dictionary, const QByteArray& data,
                     const char* filter);
    // A stream whose data was deflated beforehand.
    void writeDeflatedStream(int number, const PdfDictionary& dictionary,
                             const QByteArray& deflated);
    // Writes the cross-reference table and the trailer with root as the catalogue. False when
    // any write failed.
    bool finish(int root);

    static QByteArray deflated(const QByteArray& data);

private:
    void write(const QByteArray& bytes);
    void write(const char* bytes, qsizetype length);
    void beginObject(int number);

    QIODevice* device_;
    qint64 offset_ = 0;
    std::vector<qint64> offsets_{0}; // object 0 is the free list's head
    bool failed_ = false;
};
