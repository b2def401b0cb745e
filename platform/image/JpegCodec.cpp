/*
 * Encodes a QImage as JPEG bytes in memory through a QBuffer and QImageWriter, laying any
 * transparency onto white first. reencoded decodes those bytes again, so a caller sees the picture
 * as that quality leaves it.
 */
#include "platform/image/JpegCodec.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

QByteArray JpegCodec::encode(const QImage& image, double quality) {
    if (image.isNull()) {
        return QByteArray();
    }
    QImage opaque = image;
    // JPEG has no alpha, so the picture is painted over a white RGB32 canvas; the painter is
    // destroyed at the end of this block, which finishes the painting before the writer reads the
    // canvas.
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Quality is clamped to 0..1 and scaled to QImageWriter's 0..100, for example 0.856 gives 86
    // and -2 gives 0.
    writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    if (!writer.write(opaque)) {
        return QByteArray();
    }
    return data;
}

QImage JpegCodec::reencoded(const QImage& image, double quality) {
    const QByteArray data = encode(image, quality);
    if (data.isEmpty()) {
        return QImage();
    }
    return QImage::fromData(data, "jpeg");
}
