#pragma once

#include <QImage>
#include <QSizeF>

// Scales pictures with high-quality interpolation. Works on QImage, so any thread may use it.
class ImageResizer {
public:
    // The picture scaled to size (rounded to whole pixels, at least 1 x 1), aspect ratio not
    // kept. A null picture or an empty size gives a null picture.
    static QImage resizedImage(const QImage& image, const QSizeF& size);
};
