#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

// A bitmap shown by buttons and image drawing. Sizes are in points; an "@2x" file counts double
// density.
class Image {
public:
    explicit Image(QImage image, double scale = 1.0);

    // A resource of the application bundle ("sms.png"); nullptr when it is missing or unreadable.
    static std::shared_ptr<Image> imageNamed(const QString& name);
    static std::shared_ptr<Image> imageWithContentsOfFile(const QString& path);

    QSizeF size() const;
    double scale() const { return scale_; }
    const QImage& qImage() const { return image_; }

private:
    QImage image_;
    double scale_ = 1.0;
};
