#pragma once

#include <QByteArray>
#include <QSize>

// What a JPEG file's markers say about its picture, read without decoding it.
struct JpegHeader {
    QSize size;
    int components = 0; // 1 grey, 3 colour, 4 CMYK
    bool adobe = false; // an Adobe marker: CMYK values are stored inverted

    bool isValid() const { return !size.isEmpty() && components > 0; }
    // Empty (invalid) when the data does not start like a JPEG file or has no frame header.
    static JpegHeader read(const QByteArray& data);
};
