/*
 * Checks that JpegHeader::read takes the size and component count from baseline, progressive and
 * greyscale JPEGs written in memory. For cut, foreign or empty data it must give an empty size,
 * zero components and an invalid header.
 */
#include "platform/image/JpegHeader.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {
// Encodes through QImageWriter into an in-memory buffer; progressive selects the progressive scan
// layout.
QByteArray jpeg(const QImage& image, bool progressive = false) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return data;
}
} // namespace

TEST(JpegHeader, ReadsSizeAndComponentsWithoutDecodingAndRejectsOtherData) {
    QImage colour(37, 21, QImage::Format_RGB32);
    colour.fill(Qt::darkCyan);
    QImage grey(5, 9, QImage::Format_Grayscale8);
    grey.fill(90);
    const QByteArray plain = jpeg(colour);
    const struct {
        const char* name;
        QByteArray data;
        QSize size;
        int components;
    } cases[] = {
        {"colour", plain, QSize(37, 21), 3},
        {"progressive", jpeg(colour, true), QSize(37, 21), 3},
        {"grey", jpeg(grey), QSize(5, 9), 1},
        {"cut before the frame header", plain.left(20), QSize(), 0},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1A\n0000000000"), QSize(), 0},
        {"empty", QByteArray(), QSize(), 0},
    };
    // The cut case keeps only the first 20 bytes of the plain file, too few to reach the frame
    // header; isValid must follow the component count alone.
    for (const auto& c : cases) {
        const JpegHeader header = JpegHeader::read(c.data);
        EXPECT_EQ(header.size, c.size) << c.name;
        EXPECT_EQ(header.components, c.components) << c.name;
        EXPECT_EQ(header.isValid(), c.components > 0) << c.name;
    }
}
