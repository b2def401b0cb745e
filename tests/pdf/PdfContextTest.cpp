#include "platform/pdf/PdfContext.h"

#include "platform/pdf/ImageResizer.h"
#include "platform/pdf/JpegCodec.h"
#include "platform/pdf/PdfFont.h"
#include "platform/pdf/PdfTextLayout.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"

#include <QFontInfo>
#include <gtest/gtest.h>
#include <thread>

namespace {
const QSizeF kBox(606, 786);

QFont body() {
    return PdfFont::systemFontOfSize(14);
}

QString repeated(const QString& word, int times) {
    QStringList words;
    for (int i = 0; i < times; ++i) {
        words << word;
    }
    return words.join(u' ');
}
} // namespace

TEST(PdfFont, HelveticaNamesResolveToTheMetricCloneWithTheirStyles) {
    struct Case {
        const char* name;
        bool bold;
        bool italic;
    };
    for (const Case& c :
         {Case{"Helvetica", false, false}, Case{"Helvetica-Bold", true, false},
          Case{"Helvetica-Oblique", false, true}, Case{"Helvetica-BoldOblique", true, true}}) {
        const QFont font = PdfFont::fontWithName(QString::fromLatin1(c.name), 10);
        const QFontInfo info(font);
        EXPECT_TRUE(info.family().startsWith(QLatin1String("Nimbus Sans"))) << c.name;
        EXPECT_EQ(info.bold(), c.bold) << c.name;
        EXPECT_EQ(info.italic(), c.italic) << c.name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.0);
    }
}

TEST(PdfTextLayout, MeasuresOneLineForShortTextAndNothingForEmptyText) {
    const QSizeF one = PdfTextLayout::sizeWithFont(QStringLiteral("Hello"), body(), kBox);
    EXPECT_GT(one.width(), 20);
    EXPECT_LT(one.width(), 60);
    EXPECT_EQ(one.height(), 17); // 1.2 em, in whole points
    EXPECT_EQ(PdfTextLayout::sizeWithFont(QString(), body(), kBox), QSizeF(0, 0));
    const QSizeF blank = PdfTextLayout::sizeWithFont(QStringLiteral(" "), body(), kBox);
    EXPECT_EQ(blank.height(), one.height());
}

TEST(PdfTextLayout, WrapsAtWordBoundariesAndLineBreaks) {
    const QFont font = body();
    // Given a width that holds "alpha beta" but not "alpha beta gamma"
    const qreal width =
        PdfTextLayout::sizeWithFont(QStringLiteral("alpha beta"), font, kBox).width() + 2;
    const PdfTextLayout layout(QStringLiteral("alpha beta gamma"), font, width);
    ASSERT_EQ(layout.lines().size(), 2u);
    // The blank that ends the first line is not part of its width.
    const PdfTextLayout alone(QStringLiteral("alpha beta"), font, width);
    EXPECT_NEAR(layout.lines()[0].width, alone.lines()[0].width, 0.01);
    EXPECT_EQ(layout.text().mid(layout.lines()[1].start, layout.lines()[1].length),
              QStringLiteral("gamma"));
    EXPECT_EQ(
        PdfTextLayout::sizeWithFont(QStringLiteral("alpha beta gamma"), font, QSizeF(width, 786)),
        QSizeF(std::ceil(layout.lines()[0].width), 34)); // two lines of 16.8
    const PdfTextLayout breaks(QStringLiteral("subject\nbody\r\nend"), font, 606);
    EXPECT_EQ(breaks.lines().size(), 3u);
}

TEST(PdfTextLayout, BreaksInsideAWordTooLongForOneLineAndCapsTheHeight) {
    const QString word(300, u'W');
    const PdfTextLayout layout(word, body(), 606);
    EXPECT_GT(layout.lines().size(), 3u);
    for (const auto& line : layout.lines()) {
        EXPECT_LE(line.width, 606.5);
    }
    const QSizeF capped =
        PdfTextLayout::sizeWithFont(repeated(QStringLiteral("word"), 3000), body(), kBox);
    EXPECT_EQ(capped.height(), 786);
    EXPECT_LE(capped.width(), 606);
}

TEST(PdfTextLayout, AMegabyteWithoutBreakPointsIsLaidOutInPiecesThatTileTheText) {
    // One megabyte of text with no place to break, a letter outside the basic plane now and then:
    // laid out a piece at a time, so its cost grows with its length and not with its square (the
    // test's time-out is the bound).
    QString text;
    while (text.size() < 1000000) {
        text += QString(997, u'x') + QStringLiteral("\U0001D400");
    }
    const PdfTextLayout layout(text, body(), 600);
    const auto& lines = layout.lines();
    ASSERT_GT(lines.size(), 10000u);
    qsizetype next = 0;
    for (const auto& line : lines) {
        ASSERT_EQ(line.start, next);
        ASSERT_FALSE(text.at(line.start).isLowSurrogate()) << line.start;
        ASSERT_LE(line.width, 600.5);
        next = line.start + line.length;
    }
    EXPECT_EQ(next, text.size());
    // Every line but the last is full: the pieces leave no short lines where they meet.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_GT(lines[i].width, 580) << i;
    }
}

TEST(PdfContext, WritesExtractableTextInReadingOrderOnUsLetterPages) {
    TestSandbox sandbox;
    const QString path = sandbox.home() + QStringLiteral("/pages.pdf");
    PdfContext context;
    ASSERT_TRUE(context.begin(path));
    context.beginPage();
    context.drawText(QStringLiteral("First header"), QRectF(6, 40, 606, 12),
                     PdfFont::fontWithName(QStringLiteral("Helvetica-Oblique"), 10));
    context.setFillColor(QColor::fromRgbF(1, 0, 0));
    context.drawText(QStringLiteral("Right aligned body"), QRectF(6, 60, 606, 17), body(),
                     PdfTextAlignment::Right);
    context.drawText(QStringLiteral("7"), QRectF(2, 752, 608, 20), body(),
                     PdfTextAlignment::Center);
    context.setStrokeColor(QColor::fromRgbF(0.6, 0.4, 0.2));
    context.strokeRect(QRectF(2, 2, 608, 788));
    context.beginPage();
    context.drawText(QStringLiteral("Second page text"), QRectF(6, 40, 606, 17), body());
    context.end();
    EXPECT_FALSE(context.isOpen());

    EXPECT_EQ(PdfInspection::pageCount(path), 2);
    EXPECT_EQ(PdfInspection::pageSize(path), QStringLiteral("612 x 792"));
    EXPECT_EQ(PdfInspection::lines(path, 1),
              (QStringList{QStringLiteral("First header"), QStringLiteral("Right aligned body"),
                           QStringLiteral("7")}));
    EXPECT_EQ(PdfInspection::lines(path, 2), QStringList{QStringLiteral("Second page text")});

    const auto words = PdfInspection::words(path);
    ASSERT_GE(words.size(), 6u);
    EXPECT_NEAR(words[0].xMin, 6, 1.5);
    EXPECT_NEAR(words[0].yMin, 40, 3);
    EXPECT_NEAR(words[4].xMax, 612, 2);                       // "body", right-aligned in the column
    EXPECT_NEAR((words[5].xMin + words[5].xMax) / 2, 306, 1); // the centred number
    EXPECT_GT(words[5].yMin, 745);
    EXPECT_LT(words[5].yMax, 775);
}

TEST(PdfContext, TextBeyondTheRectangleHeightIsNotDrawn) {
    TestSandbox sandbox;
    const QString path = sandbox.home() + QStringLiteral("/clip.pdf");
    PdfContext context;
    ASSERT_TRUE(context.begin(path));
    context.beginPage();
    const qreal line = PdfTextLayout::sizeWithFont(QStringLiteral("x"), body(), kBox).height();
    context.drawText(QStringLiteral("kept\nalso kept\ndropped"), QRectF(6, 40, 606, 2 * line),
                     body());
    context.end();
    EXPECT_EQ(PdfInspection::lines(path),
              (QStringList{QStringLiteral("kept"), QStringLiteral("also kept")}));
}

TEST(PdfContext, UnwritablePathFailsAndDrawingStaysHarmless) {
    PdfContext context;
    EXPECT_FALSE(context.begin(QStringLiteral("/nonexistent-folder/x/out.pdf")));
    EXPECT_FALSE(context.isOpen());

    context.beginPage();
    context.drawText(QStringLiteral("nothing"), QRectF(0, 0, 100, 100), body());
    context.strokeRect(QRectF(2, 2, 608, 788));
    context.end();
    EXPECT_EQ(context.pageCount(), 0);
}

TEST(PdfContext, DrawsAPictureAndWorksOnAWorkerThread) {
    TestSandbox sandbox;
    const QString path = sandbox.home() + QStringLiteral("/picture.pdf");
    bool began = false;
    std::thread worker([&] {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QImage scaled = ImageResizer::resizedImage(picture, QSizeF(100, 50));
        PdfContext context;
        began = context.begin(path);
        context.beginPage();
        context.drawText(QStringLiteral("Caption"), QRectF(6, 40, 606, 20), body());
        context.drawImage(JpegCodec::reencoded(scaled, 0.7), QRectF(256, 60, 100, 50));
        context.end();
    });
    worker.join();
    ASSERT_TRUE(began);
    EXPECT_EQ(PdfInspection::imageCount(path), 1);
    EXPECT_EQ(PdfInspection::lines(path), QStringList{QStringLiteral("Caption")});
}

TEST(ImageResizer, ScalesToWholePixelsAndRejectsEmptyInput) {
    QImage picture(1000, 2000, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    EXPECT_EQ(ImageResizer::resizedImage(picture, QSizeF(99, 198)).size(), QSize(99, 198));
    EXPECT_EQ(ImageResizer::resizedImage(picture, QSizeF(131.3, 0.2)).size(), QSize(131, 1));
    EXPECT_TRUE(ImageResizer::resizedImage(QImage(), QSizeF(10, 10)).isNull());
    EXPECT_TRUE(ImageResizer::resizedImage(picture, QSizeF(0, 10)).isNull());
}

TEST(JpegCodec, ReencodesAtAQualityAndLaysTransparencyOnWhite) {
    QImage noisy(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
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

// Scaling keeps partial transparency whatever the picture's pixel format, so the JPEG step can
// lay it on white: a half-transparent red becomes pink, not solid red.
TEST(ImageResizer, KeepsPartialTransparencyOfEveryPixelFormat) {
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
            EXPECT_NEAR(pixel.alpha(), 128, 2) << c.name;
            EXPECT_NEAR(pixel.red(), 255, 2) << c.name;
            const QRgb onWhite = JpegCodec::reencoded(scaled, 1.0).pixel(1, 1);
            EXPECT_NEAR(qGreen(onWhite), 127, 12) << c.name << ": laid on white";
        }
    }
}
