/*
 * Checks ImageResizer::resizedImage for rounding of the target size, empty input, and alpha
 * handling across palette, straight, premultiplied and one-bit pixel formats. It feeds the scaled
 * result through JpegCodec::reencoded to see transparency laid over white.
 */
#include "platform/image/ImageResizer.h"

#include "platform/image/JpegCodec.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

TEST(ImageResizer, ScalesToWholePixelsAndRejectsEmptyInput) {
    QImage picture(1000, 2000, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    EXPECT_EQ(ImageResizer::resizedImage(picture, QSizeF(99, 198)).size(), QSize(99, 198));
    // 131.3 gives 131 and 0.2 is raised to 1, so a positive fractional size never yields an empty
    // image; a zero side does.
    EXPECT_EQ(ImageResizer::resizedImage(picture, QSizeF(131.3, 0.2)).size(), QSize(131, 1));
    EXPECT_TRUE(ImageResizer::resizedImage(QImage(), QSizeF(10, 10)).isNull());
    EXPECT_TRUE(ImageResizer::resizedImage(picture, QSizeF(0, 10)).isNull());
}

// Scaling keeps partial transparency whatever the picture's pixel format, so the JPEG step can
// lay it on white: a half-transparent red becomes pink, not solid red.
TEST(ImageResizer, KeepsPartialTransparencyOfEveryPixelFormat) {
    // The palette and one-bit images are filled with entry 0, the half-transparent red, so every
    // pixel starts at alpha 128.
    QImage palette(8, 8, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 128), qRgba(0, 0, 255, 255)});
    palette.fill(0);
    QImage straight(8, 8, QImage::Format_ARGB32);
    straight.fill(QColor(255, 0, 0, 128));
    QImage mono(8, 8, QImage::Format_Mono);
    mono.setColorTable({qRgba(255, 0, 0, 128), qRgba(0, 0, 0, 255)});
    mono.fill(0);
    const struct {
        const char* name;
        QImage picture;
    } cases[] = {{"palette", palette},
                 {"straight alpha", straight},
                 {"premultiplied", straight.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
                 {"one bit", mono}};
    for (const auto& c : cases) {
        for (const QSizeF size : {QSizeF(4, 4), QSizeF(3, 5), QSizeF(16, 16)}) {
            const QImage scaled = ImageResizer::resizedImage(c.picture, size);
            ASSERT_FALSE(scaled.isNull()) << c.name;
            EXPECT_TRUE(scaled.hasAlphaChannel()) << c.name;
            const QColor pixel = scaled.pixelColor(1, 1);
            // Colour is checked unpremultiplied: red stays near 255 even though alpha is near 128.
            EXPECT_NEAR(pixel.alpha(), 128, 2) << c.name;
            EXPECT_NEAR(pixel.red(), 255, 2) << c.name;
            const QRgb onWhite = JpegCodec::reencoded(scaled, 1.0).pixel(1, 1);
            // Half-transparent red over white keeps 255 × (1 − 128/255) ≈ 127 of white's green;
            // the 12-unit margin absorbs JPEG loss at quality 1.0.
            EXPECT_NEAR(qGreen(onWhite), 127, 12) << c.name << ": laid on white";
        }
    }
}
