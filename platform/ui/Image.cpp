#include "platform/ui/Image.h"

#include "platform/foundation/Paths.h"

#include <QFileInfo>

Image::Image(QImage image, double scale)
    : image_(std::move(image)), scale_(scale > 0 ? scale : 1.0) {
}

std::shared_ptr<Image> Image::imageNamed(const QString& name) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString type = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    QString path = Paths::pathForResource(base, type);
    if (path.isEmpty()) {
        path = Paths::pathForResource(base + QStringLiteral("@2x"), type);
    }
    return path.isEmpty() ? nullptr : imageWithContentsOfFile(path);
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        return nullptr;
    }
    const double scale =
        QFileInfo(path).completeBaseName().endsWith(QLatin1String("@2x")) ? 2.0 : 1.0;
    return std::make_shared<Image>(std::move(image), scale);
}

QSizeF Image::size() const {
    return QSizeF(image_.width() / scale_, image_.height() / scale_);
}
