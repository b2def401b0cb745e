/*
 * Draws with PdfContext and reads the written file back through PdfInspection. It checks the page
 * count and size, the extracted lines and word positions, clipping to the text rectangle, failure
 * on an unwritable path, and drawing from a worker thread. Positions are in points from the page's
 * top left, which is also how the word boxes read back.
 */
#include "platform/pdf/PdfContext.h"

#include "platform/image/ImageResizer.h"
#include "platform/image/JpegCodec.h"
#include "platform/text/FontCatalog.h"
#include "platform/text/TextLayout.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"

#include <gtest/gtest.h>
#include <thread>

namespace {
// Layout bound used to measure one line: the 612 by 792 page less 6 points each way.
const QSizeF kBox(606, 786);

QFont body() {
    return FontCatalog::systemFontOfSize(14);
}
} // namespace

TEST(PdfContext, WritesExtractableTextInReadingOrderOnUsLetterPages) {
    TestSandbox sandbox;
    const QString path = sandbox.home() + QStringLiteral("/pages.pdf");
    PdfContext context;
    ASSERT_TRUE(context.begin(path));
    context.beginPage();
    context.drawText(QStringLiteral("First header"), QRectF(6, 40, 606, 12),
                     FontCatalog::fontWithName(QStringLiteral("Helvetica-Oblique"), 10));
    context.setFillColor(QColor::fromRgbF(1, 0, 0));
    context.drawText(QStringLiteral("Right aligned body"), QRectF(6, 60, 606, 17), body(),
                     LineAlignment::Right);
    // The number is centred in a rectangle from x 2 to 610, so its middle falls at 306, as checked
    // below.
    context.drawText(QStringLiteral("7"), QRectF(2, 752, 608, 20), body(), LineAlignment::Center);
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
    // Words come back in reading order: First, header, Right, aligned, body, 7. Index 4 is
    // therefore "body" and index 5 is the number.
    ASSERT_GE(words.size(), 6u);
    EXPECT_NEAR(words[0].xMin, 6, 1.5);
    EXPECT_NEAR(words[0].yMin, 40, 3);
    // The right-aligned rectangle ends at 6 + 606 = 612.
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
    const qreal line = TextLayout::sizeWithFont(QStringLiteral("x"), body(), kBox).height();
    // The rectangle is exactly two line heights tall, so the third line, which would start at 40 +
    // 2 × line, is not drawn.
    context.drawText(QStringLiteral("kept\nalso kept\ndropped"), QRectF(6, 40, 606, 2 * line),
                     body());
    context.end();
    EXPECT_EQ(PdfInspection::lines(path),
              (QStringList{QStringLiteral("kept"), QStringLiteral("also kept")}));
}

TEST(PdfContext, UnwritablePathFailsAndDrawingStaysHarmless) {
    PdfContext context;
    // The missing parent directory makes begin fail. Every later call must then do nothing and
    // leave no pages.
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
        // began is read only after join, and the join makes the worker's write visible to this
        // thread.
        began = context.begin(path);
        context.beginPage();
        context.drawText(QStringLiteral("Caption"), QRectF(6, 40, 606, 20), body());
        // The 200 by 100 picture is scaled to 100 by 50 and re-encoded as JPEG before drawing; the
        // file must end up with exactly one image.
        context.drawImage(JpegCodec::reencoded(scaled, 0.7), QRectF(256, 60, 100, 50));
        context.end();
    });
    worker.join();
    ASSERT_TRUE(began);
    EXPECT_EQ(PdfInspection::imageCount(path), 1);
    EXPECT_EQ(PdfInspection::lines(path), QStringList{QStringLiteral("Caption")});
}
