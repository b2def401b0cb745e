#pragma once

#include <QByteArray>
#include <QImage>

// JPEG encoding at a quality from 0 (smallest) to 1 (best). Any thread may use it.
class JpegCodec {
public:
    // Transparent parts are laid on white, as they would show on a page. Empty on failure.
    static QByteArray encode(const QImage& image, double quality);
    // The picture after a JPEG round trip at that quality; null when encoding fails.
    static QImage reencoded(const QImage& image, double quality);
};
