#include "platform/foundation/PlatformSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WindowHost.h"
#include "tests/ui/UiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

TEST_F(UiFixture, WindowAtScaleOneIsThePhoneScreenInPixels) {
    // Tests run without a Qt scale factor: one point is one pixel.
    EXPECT_EQ(window->widget()->size(), QSize(320, 480));
    EXPECT_EQ(Screen::mainScreen().bounds(), QRectF(0, 0, 320, 480));
    EXPECT_EQ(Screen::mainScreen().applicationFrame(), QRectF(0, 20, 320, 460));
    EXPECT_EQ(rootView().frame(), QRectF(0, 0, 320, 480));
}

TEST(Screen, TabletModeAndScaleComeFromTheEnvironment) {
    TestSandbox sandbox;
    qputenv("PAPYRANT_SCREEN", "tablet");
    EXPECT_EQ(Screen::mainScreen().bounds(), QRectF(0, 0, 768, 1024));
    EXPECT_EQ(Screen::mainScreen().applicationFrame(), QRectF(0, 20, 768, 1004));
    qunsetenv("PAPYRANT_SCREEN");
    const QByteArray testScale = qgetenv("PAPYRANT_SCALE");
    qunsetenv("PAPYRANT_SCALE");
    // The offscreen test screen is 800 x 800: 1.5 is the largest step that fits the phone.
    EXPECT_EQ(Screen::mainScreen().explicitScale(), std::nullopt);
    EXPECT_EQ(Screen::mainScreen().scale(), 1.5);
    qputenv("PAPYRANT_SCALE", "2.5");
    EXPECT_EQ(Screen::mainScreen().scale(), 2.5);
    qputenv("PAPYRANT_SCALE", "nonsense");
    EXPECT_EQ(Screen::mainScreen().explicitScale(), std::nullopt);
    qputenv("PAPYRANT_SCALE", testScale);
}

TEST(Screen, FittingScaleIsTheLargestWholeOrHalfStepThatFits) {
    struct Case {
        QSizeF points;
        QSizeF available;
        QSizeF decoration;
        double scale;
    };
    const Case cases[] = {
        {{320, 480}, {1366, 768}, {}, 1.5},      // the laptop screen: 480 x 720
        {{320, 480}, {1366, 740}, {0, 30}, 1.0}, // a panel and a title bar leave 710 high
        {{320, 480}, {1920, 1080}, {}, 2.0},     {{320, 480}, {2560, 1440}, {}, 3.0},
        {{320, 480}, {800, 600}, {}, 1.0},       {{320, 480}, {300, 400}, {}, 1.0}, // never below 1
        {{768, 1024}, {1920, 1080}, {}, 1.0},    {{768, 1024}, {3840, 2160}, {0, 40}, 2.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::fittingScale(c.points, c.available, c.decoration), c.scale)
            << c.available.width() << "x" << c.available.height();
    }
}

// Run as a child process on a 1366 x 768 offscreen screen by the test below.
TEST_F(UiFixture, OnALaptopScreenTheWindowIsOneAndAHalfTimesThePhoneScreen) {
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").contains(QStringLiteral("configfile"))) {
        GTEST_SKIP() << "only runs as the child of WindowFirstSizeFitsTheAvailableArea";
    }
    EXPECT_EQ(window->desktopWidget()->size(), QSize(480, 720));
    EXPECT_DOUBLE_EQ(window->pixelsPerPoint(), 1.5);
    EXPECT_EQ(window->snapshot().size(), QSize(480, 720));
    int taps = 0;
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame(QRectF(20, 370, 280, 40));
    button->addTarget([&] { ++taps; }, ControlEvent::TouchUpInside);
    rootView().addSubview(button);
    EXPECT_TRUE(UserInput::tap(*button));
    EXPECT_EQ(taps, 1);
}

TEST(WindowScale, WindowFirstSizeFitsTheAvailableArea) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config);
    // No scale set: the window finds its own.
    environment.insert(QStringLiteral("PAPYRANT_SCALE"), QStringLiteral("none"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UiFixture."
                                "OnALaptopScreenTheWindowIsOneAndAHalfTimesThePhoneScreen")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST_F(UiFixture, AResizedWindowScalesTheScreenToFitAndIsRememberedForTheNextStart) {
    int taps = 0;
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame(QRectF(20, 370, 280, 40));
    button->addTarget([&] { ++taps; }, ControlEvent::TouchUpInside);
    rootView().addSubview(button);

    // Wider than the phone's proportions: the height sets the scale, bars fill the sides.
    window->desktopWidget()->resize(700, 600);
    ASSERT_TRUE(waitUntil([&] { return window->desktopWidget()->size() == QSize(700, 600); }));
    EXPECT_DOUBLE_EQ(window->pixelsPerPoint(), 1.25);
    EXPECT_EQ(window->snapshot().size(), QSize(400, 600));
    EXPECT_TRUE(UserInput::tap(*button));
    EXPECT_EQ(taps, 1);

    window->host()->rememberChosenSize();
    EXPECT_EQ(PlatformSettings::value(QStringLiteral("windowSize")).toString(),
              QStringLiteral("700x600"));
    const QByteArray testScale = qgetenv("PAPYRANT_SCALE");
    qunsetenv("PAPYRANT_SCALE");
    const auto firstSize = [] {
        Window next(Screen::mainScreen().bounds());
        next.makeKeyAndVisible();
        return next.desktopWidget()->size();
    };
    EXPECT_EQ(firstSize(), QSize(700, 600));
    // A remembered size larger than the screen is not used: the fitting scale is (800 x 800).
    PlatformSettings::setValue(QStringLiteral("windowSize"), QStringLiteral("1600x2400"));
    EXPECT_EQ(firstSize(), QSize(480, 720));
    qputenv("PAPYRANT_SCALE", testScale);
}

TEST_F(UiFixture, WindowGrabWritesAPngOfTheScreen) {
    rootView().setBackgroundColor(Color::whiteColor());
    auto label = std::make_shared<Label>(QRectF(0, 200, 320, 40));
    label->setText(QStringLiteral("Hello"));
    label->setBackgroundColor(Color::blackColor());
    label->setTextColor(Color::whiteColor());
    rootView().addSubview(label);
    const QString path = QDir(sandbox.root()).filePath(QStringLiteral("screen.png"));
    ASSERT_TRUE(UserInput::grabToPNG(*window, path));
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(320, 480));
    EXPECT_EQ(image.pixelColor(5, 100), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, 238), QColor(Qt::black));
}

TEST_F(UiFixture, NetworkActivityIndicatorDrawsAMarkInTheStatusBar) {
    Application application;
    rootView().setBackgroundColor(Color::whiteColor());
    const QImage before = window->statusBar()->snapshot();
    application.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(window->statusBar()->isNetworkActivityIndicatorVisible());
    const QImage during = window->statusBar()->snapshot();
    // Only the strip beside the carrier name differs (the clock may tick meanwhile).
    bool markDrawn = false;
    for (int x = 60; x < 100 && !markDrawn; ++x) {
        for (int y = 0; y < 20; ++y) {
            if (before.pixelColor(x, y) != during.pixelColor(x, y)) {
                markDrawn = true;
                break;
            }
        }
    }
    EXPECT_TRUE(markDrawn);
    application.setNetworkActivityIndicatorVisible(false);
    EXPECT_FALSE(window->statusBar()->isNetworkActivityIndicatorVisible());
}

namespace {
// A view that counts how often it is drawn.
class CountingView : public View {
public:
    using View::View;
    void paint(QPainter&) override { ++paints; }
    int paints = 0;
};

// Runs the event loop for `ms` milliseconds, as an idle application would.
void idle(int ms) {
    waitUntil([] { return false; }, ms);
}
} // namespace

// A screen during a run: the bar moves, the rest stays. Only the views that changed are drawn
// again, and nothing is drawn while nothing changes.
TEST_F(UiFixture, OnlyTheViewsThatChangeAreDrawnAgain) {
    auto bar = std::make_shared<ProgressView>(ProgressViewStyle::Default, QRectF(20, 440, 280, 20));
    auto still = std::make_shared<CountingView>(QRectF(20, 100, 280, 200));
    auto label = std::make_shared<Label>(QRectF(20, 340, 220, 40));
    label->setText(QStringLiteral("Reading your messages, please wait..."));
    auto spinner = std::make_shared<CountingView>(QRectF(270, 340, 40, 40));
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{bar, still, label, spinner}) {
        rootView().addSubview(view);
    }
    waitUntil([&] { return still->paints > 0; }, 2000);
    // The first change after the screen settles may still draw it whole once.
    bar->setProgress(0.1f);
    idle(200);
    still->paints = 0;
    spinner->paints = 0;

    bar->setProgress(0.5f);
    label->setText(label->text()); // the same text: nothing to draw
    idle(100);
    EXPECT_EQ(still->paints, 0) << "a view that did not change was drawn again";

    spinner->setNeedsDisplay();
    idle(100);
    EXPECT_GE(spinner->paints, 1);
    spinner->paints = 0;
    still->paints = 0;
    idle(200);
    EXPECT_EQ(spinner->paints + still->paints, 0) << "drawn while nothing changed";
}

// Changes that come every millisecond are drawn together, at most once per frame.
TEST_F(UiFixture, DrawingKeepsToTheDisplaysPace) {
    auto spinner = std::make_shared<CountingView>(QRectF(270, 340, 40, 40));
    rootView().addSubview(spinner);
    idle(100);
    spinner->paints = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) {
        spinner->setNeedsDisplay();
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    idle(50);
    EXPECT_GE(spinner->paints, 2);
    // 300 ms hold about 18 frames at 60 Hz; the changes came about 300 times.
    EXPECT_LE(spinner->paints, 40);
}
