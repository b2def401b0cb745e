/*
 * Checks fonts, colours and the image loader, then that labels measure text and buttons draw
 * images with them. The image tests write PNG files into the fixture's sandbox and point the
 * bundle environment variable at that folder only around the loading calls. They restore the
 * previous value before asserting, so a failed assertion cannot leave the setting in place for
 * later tests.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/ui/UiFixture.h"

#include <QDir>
#include <QImage>
#include <QWidget>

// A name carries a family and an optional style suffix. "-Bold" gives a bold font, "-Oblique" does
// not, and any name the platform lacks gives a null font.
TEST(Font, NamesThePlatformLacksGiveANullFontAndLabelsKeepTheirs) {
    struct Case {
        const char* name;
        bool exists;
        bool bold;
    };
    const Case cases[] = {
        {"Helvetica", true, false},          {"Helvetica-Bold", true, true},
        {"Helvetica-Oblique", true, false},  {"Helvetica-Neue", false, false},
        {"NoSuchFamily-Bold", false, false},
    };
    for (const auto& c : cases) {
        const Font font = Font::fontWithName(QString::fromLatin1(c.name), 22);
        EXPECT_EQ(!font.isNull(), c.exists) << c.name;
        if (c.exists) {
            EXPECT_EQ(font.pointSize(), 22.0) << c.name;
            EXPECT_EQ(font.toQFont().bold(), c.bold) << c.name;
            // The 22-point request maps to a 22-pixel QFont.
            EXPECT_EQ(font.toQFont().pixelSize(), 22) << c.name;
        }
    }
    Label label;
    label.setFont(Font::systemFontOfSize(11));
    // Setting a null font is ignored, so the label keeps the 11-point system font.
    label.setFont(Font::fontWithName(QStringLiteral("Helvetica-Neue"), 18));
    EXPECT_EQ(label.font().pointSize(), 11.0);
    EXPECT_TRUE(Font::boldSystemFontOfSize(14).toQFont().bold());
}

TEST(Color, NamedColoursAndComponents) {
    EXPECT_EQ(Color::whiteColor().toQColor(), QColor(Qt::white));
    EXPECT_TRUE(Color::clearColor().isClear());
    // A default-constructed Color is clear.
    EXPECT_TRUE(Color().isClear());
    // White at 0.5 with full alpha must equal the named gray, and full red must equal the named
    // red.
    EXPECT_EQ(Color::colorWithWhite(0.5, 1), Color::grayColor());
    EXPECT_EQ(Color::colorWithRed(1, 0, 0, 1), Color::redColor());
    const Color tint = Color::colorWithRed(0.0, 0.3, 0.8, 0.5);
    EXPECT_DOUBLE_EQ(tint.green(), 0.3);
    EXPECT_DOUBLE_EQ(tint.alpha(), 0.5);
    // These two checks only require the named colours to be distinct.
    EXPECT_NE(Color::groupTableViewBackgroundColor(), Color::underPageBackgroundColor());
    EXPECT_NE(Color::brownColor(), Color::blackColor());
}

TEST_F(UiFixture, ImagesComeFromTheBundleOrAFile) {
    const QString bundle = QDir(sandbox.root()).filePath(QStringLiteral("bundle"));
    QDir().mkpath(bundle + QStringLiteral("/resources"));
    QImage pixels(34, 34, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(pixels.save(bundle + QStringLiteral("/resources/forward.png")));
    // The previous value is saved so it can be restored straight after loading.
    const QByteArray previous = qgetenv("PAPYRANT_BUNDLE");
    qputenv("PAPYRANT_BUNDLE", bundle.toUtf8());
    auto image = Image::imageNamed(QStringLiteral("forward.png"));
    // A name with no file gives a null pointer rather than an empty image.
    EXPECT_EQ(Image::imageNamed(QStringLiteral("missing.png")), nullptr);
    qputenv("PAPYRANT_BUNDLE", previous);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSizeF(34, 34));
    EXPECT_EQ(Image::imageWithContentsOfFile(QStringLiteral("/nonexistent.png")), nullptr);

    // A custom button draws its image.
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(QRectF(5, 200, 34, 34));
    button->setImage(image);
    rootView().setBackgroundColor(Color::whiteColor());
    rootView().addSubview(button);
    // (22, 217) is the middle of the 34-point button placed at (5, 200), so it must show the blue
    // image.
    EXPECT_EQ(window->snapshot().pixelColor(22, 217), QColor(Qt::blue));
}

TEST(Label, WrappedLabelsBreakAtLineFeeds) {
    Label label;
    label.setFont(Font::systemFontOfSize(10));
    // With numberOfLines at 0, each line feed starts a new line, so three one-letter lines measure
    // three line heights tall and stay narrow.
    label.setNumberOfLines(0);
    label.setText(QStringLiteral("a\nb\nc"));
    const QSizeF size = label.sizeThatFits(QSizeF(300, 0));
    EXPECT_NEAR(size.height(), 3 * label.font().lineHeight(), 0.01);
    EXPECT_LT(size.width(), 20.0);
}

// A bundle image with a red 1x, green @2x and blue @3x picture shows the one that matches the
// window's pixels per point, so a scaled window never upscales a small picture.
TEST_F(UiFixture, ButtonsDrawTheImageOfTheDensityInUse) {
    const QString bundle = QDir(sandbox.root()).filePath(QStringLiteral("bundle"));
    QDir().mkpath(bundle + QStringLiteral("/resources"));
    const std::pair<const char*, Qt::GlobalColor> files[] = {
        {"/resources/mark.png", Qt::red},
        {"/resources/mark@2x.png", Qt::green},
        {"/resources/mark@3x.png", Qt::blue},
    };
    // density steps through 1, 2 and 3 along with the files, so the pictures are 20, 40 and 60
    // pixels square, each 20 points at its own density.
    int density = 1;
    for (const auto& [name, colour] : files) {
        QImage pixels(20 * density, 20 * density, QImage::Format_ARGB32);
        pixels.fill(colour);
        ASSERT_TRUE(pixels.save(bundle + QLatin1String(name)));
        ++density;
    }
    const QByteArray previous = qgetenv("PAPYRANT_BUNDLE");
    qputenv("PAPYRANT_BUNDLE", bundle.toUtf8());
    auto image = Image::imageNamed(QStringLiteral("mark.png"));
    qputenv("PAPYRANT_BUNDLE", previous);
    ASSERT_NE(image, nullptr);
    // The reported size is in points, taken from the 1x picture.
    EXPECT_EQ(image->size(), QSizeF(20, 20));

    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(QRectF(100, 200, 20, 20));
    button->setImage(image);
    rootView().addSubview(button);
    const struct {
        QSize windowSize;
        QColor colour;
    } cases[] = {
        {{320, 480}, Qt::red},   // 1 pixel per point
        {{480, 720}, Qt::green}, // 1.5: the @2x picture, scaled down
        {{640, 960}, Qt::green},
        {{800, 1200}, Qt::blue}, // 2.5: the @3x picture
    };
    for (const auto& c : cases) {
        window->desktopWidget()->resize(c.windowSize);
        // The resize may be applied later, so the test waits until the widget reports the new
        // size.
        ASSERT_TRUE(waitUntil([&] { return window->desktopWidget()->size() == c.windowSize; }));
        const QImage shot = window->snapshot();
        const double scale = window->pixelsPerPoint();
        // (110, 210) in points is the button's centre. Multiplying by pixelsPerPoint finds it in
        // the snapshot, for example (220, 420) at 2 pixels per point.
        EXPECT_EQ(shot.pixelColor(QPointF(110 * scale, 210 * scale).toPoint()), c.colour)
            << c.windowSize.width();
    }
}
