#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

// A bitmap shown by buttons and image drawing. Sizes are in points; an "@2x" ("@3x") file counts
// double (triple) density. A bundle image keeps every density the bundle has, and drawing picks
// the one that matches the pixels per point in use, so nothing is drawn blurred by upscaling.
class Image {
public:
    explicit Image(QImage image, double scale = 1.0);

    // A resource of the application bundle ("sms.png") with its "@2x" and "@3x" companions;
    // nullptr when none is there or readable.
    static std::shared_ptr<Image> imageNamed(const QString& name);
    static std::shared_ptr<Image> imageWithContentsOfFile(const QString& path);

    QSizeF size() const;
    double scale() const { return scale_; }
    const QImage& qImage() const { return image_; }
    // Adds the same picture at another density.
    void addRepresentation(QImage image, double scale);
    // The representation to draw at `pixelsPerPoint`: the least dense one that is dense enough,
    // else the densest.
    const QImage& qImageForDensity(double pixelsPerPoint) const;
    // Draws the image into `rect` (points) at the density the painter draws with.
    void drawInRect(QPainter& painter, const QRectF& rect) const;

private:
    QImage image_;
    double scale_ = 1.0;
    std::vector<std::pair<double, QImage>> representations_;
};
