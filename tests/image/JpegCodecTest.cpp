/*
 * Checks that JpegCodec encodes at a fractional quality, begins its output with the JPEG
 * start-of-image marker FF D8, keeps the size on re-encode, lays full transparency over near-white
 * and returns a null image for null input.
 */
#include "platform/image/JpegCodec.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(JpegCodec, ReencodesAtAQualityAndLaysTransparencyOnWhite) {
    QImage noisy(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
            // The pixel pattern changes at every step, so a lower quality clearly shrinks the
            // output.
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
        }
    }
    const QByteArray low = JpegCodec::encode(noisy, 0.1);
    const QByteArray high = JpegCodec::encode(noisy, 1.0);
    ASSERT_FALSE(low.isEmpty());
    EXPECT_TRUE(low.startsWith("\xFF\xD8"));
    EXPECT_LT(low.size(), high.size());
    EXPECT_EQ(JpegCodec::reencoded(noisy, 0.7).size(), noisy.size());

    QImage transparent(8, 8, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    const QImage decoded = JpegCodec::reencoded(transparent, 0.7);
    EXPECT_GT(qGray(decoded.pixel(4, 4)), 240);
    EXPECT_TRUE(JpegCodec::reencoded(QImage(), 0.7).isNull());
}
