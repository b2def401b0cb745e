#include "platform/image/ImageResizer.h"

#include <algorithm>
#include <cmath>

namespace {

bool colorTableHasAlpha(const QImage& image) {
    const QList<QRgb> table = image.colorTable();
    return std::any_of(table.cbegin(), table.cend(), [](QRgb c) { return qAlpha(c) < 255; });
}

// Smooth scaling of a palette or one-bit picture drops the alpha of its colour table, and
// straight alpha blends colours of transparent neighbours in; premultiplied pixels keep both
// a half-transparent colour and its transparency. A one-bit picture scaled as it is comes out
// as grey dots: its colours are taken out of the table first.
QImage withColoursKept(const QImage& image) {
    if (image.hasAlphaChannel() || colorTableHasAlpha(image)) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

} // namespace

QImage ImageResizer::resizedImage(const QImage& image, const QSizeF& size) {
    if (image.isNull() || !(size.width() > 0) || !(size.height() > 0)) {
        return QImage();
    }
    const int width = std::max(1, static_cast<int>(std::lround(size.width())));
    const int height = std::max(1, static_cast<int>(std::lround(size.height())));
    return withColoursKept(image).scaled(width, height, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
}
