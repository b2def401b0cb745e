/*
 * Stretches an image to a size rounded to whole pixels, ignoring its aspect ratio.
 */
#include "platform/pdf/ImageResizer.h"

#include <algorithm>
#include <cmath>

QImage ImageResizer::resizedImage(const QImage& image, const QSizeF& size) {
    // The negated comparisons also reject NaN, along with zero and negative sizes.
    if (image.isNull() || !(size.width() > 0) || !(size.height() > 0)) {
        return QImage();
    }
    // Rounded, then at least one pixel: 0.4 by 10.6 becomes 1 by 11.
    const int width = std::max(1, static_cast<int>(std::lround(size.width())));
    const int height = std::max(1, static_cast<int>(std::lround(size.height())));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
