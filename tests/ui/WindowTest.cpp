#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UserInput.h"
#include "tests/ui/UiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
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
    EXPECT_EQ(Screen::mainScreen().scale(), 1.0);
    qunsetenv("PAPYRANT_SCREEN");
    EXPECT_EQ(Screen::mainScreen().scale(), 2.0);
    qputenv("PAPYRANT_SCALE", "1");
    EXPECT_EQ(Screen::mainScreen().scale(), 1.0);
    qputenv("PAPYRANT_SCALE", "nonsense");
    EXPECT_EQ(Screen::mainScreen().scale(), 2.0);
    qunsetenv("PAPYRANT_SCALE");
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

// Run as a child process with QT_SCALE_FACTOR=2 (what Application::main sets for the default
// scale) by the test below.
TEST_F(UiFixture, AtScaleTwoEveryPointIsTwoPixelsAndTapsStillLand) {
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2")) {
        GTEST_SKIP() << "only runs as the child of WindowAtScaleTwoIsTwiceThePhoneScreen";
    }
    int taps = 0;
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame(QRectF(20, 370, 280, 40));
    button->addTarget([&] { ++taps; }, ControlEvent::TouchUpInside);
    rootView().addSubview(button);
    EXPECT_TRUE(UserInput::tap(*button));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(window->snapshot().size(), QSize(640, 960));
}

TEST(WindowScale, WindowAtScaleTwoIsTwiceThePhoneScreen) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral(
                    "--gtest_filter=UiFixture.AtScaleTwoEveryPointIsTwoPixelsAndTapsStillLand")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
