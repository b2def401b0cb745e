/*
 * Loads images with scale variants and draws the one that fits the painter's pixel density. An
 * Image keeps a main QImage, whose size in points is its pixel size divided by its scale, and a
 * list of representations sorted by scale. imageNamed adds the plain, @2x and @3x files it finds,
 * and drawInRect chooses from the list by the density the painter's transform implies.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Paths.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
double scaleOfFile(const QString& path) {
    const QString base = QFileInfo(path).completeBaseName();
    if (base.endsWith(QLatin1String("@3x"))) {
        return 3.0;
    }
    return base.endsWith(QLatin1String("@2x")) ? 2.0 : 1.0;
}
} // namespace

Image::Image(QImage image, double scale)
    : image_(std::move(image)), scale_(scale > 0 ? scale : 1.0) {
    // The main image is also the first representation, so the list is never empty when
    // qImageForDensity reads its back.
    representations_.emplace_back(scale_, image_);
}

std::shared_ptr<Image> Image::imageNamed(const QString& name) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    // A name without an extension is looked up as a PNG.
    const QString type = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    std::shared_ptr<Image> image;
    for (const QString& suffix : {QString(), QStringLiteral("@2x"), QStringLiteral("@3x")}) {
        const QString path = Paths::pathForResource(base + suffix, type);
        if (path.isEmpty()) {
            continue;
        }
        QImage pixels(path);
        if (pixels.isNull()) {
            continue;
        }
        if (image) {
            image->addRepresentation(std::move(pixels), scaleOfFile(path));
        } else {
            image = std::make_shared<Image>(std::move(pixels), scaleOfFile(path));
        }
    }
    return image;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        return nullptr;
    }
    return std::make_shared<Image>(std::move(image), scaleOfFile(path));
}

QSizeF Image::size() const {
    return QSizeF(image_.width() / scale_, image_.height() / scale_);
}

void Image::addRepresentation(QImage image, double scale) {
    if (image.isNull() || scale <= 0) {
        return;
    }
    representations_.emplace_back(scale, std::move(image));
    // Kept in ascending scale, so the search below returns the smallest image that is dense
    // enough.
    std::sort(representations_.begin(), representations_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

const QImage& Image::qImageForDensity(double pixelsPerPoint) const {
    for (const auto& [scale, pixels] : representations_) {
        // A hair below counts as enough: 1.98 pixels per point is drawn from the @2x image.
        if (scale >= pixelsPerPoint - 0.05) {
            return pixels;
        }
    }
    // When the density exceeds every stored scale, the largest image is used.
    return representations_.back().second;
}

void Image::drawInRect(QPainter& painter, const QRectF& rect) const {
    // The device transform holds the device's pixel ratio as well as any scaling on the way.
    const QTransform transform = painter.deviceTransform();
    // The length of the transformed x axis, so a rotation does not change the density: on a 2x
    // screen with no other scaling this is 2.
    const double density = std::hypot(transform.m11(), transform.m12());
    // save and restore keep the smoothing hint from carrying over to later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, qImageForDensity(density));
    painter.restore();
}
