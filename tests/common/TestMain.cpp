#include "platform/foundation/LocalTime.h"

#include <QApplication>
#include <QTimeZone>
#include <gtest/gtest.h>

// Every suite runs inside a (headless) application object, so widgets, timers and the main
// queue behave as in the program.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // One pixel per point, whatever the (offscreen) screen's size: tests that look at pixels
    // find them where the points are. Tests of the window's own size lift it.
    if (qEnvironmentVariableIsEmpty("PAPYRANT_SCALE")) {
        qputenv("PAPYRANT_SCALE", "1");
    }
    // The build tree is the application bundle; temporary sandboxes live beside it.
    if (qEnvironmentVariableIsEmpty("PAPYRANT_BUNDLE")) {
        qputenv("PAPYRANT_BUNDLE", PAPYRANT_BUILD_DIR);
    }
    if (qEnvironmentVariableIsEmpty("PAPYRANT_TEST_TMP")) {
        qputenv("PAPYRANT_TEST_TMP", PAPYRANT_BUILD_DIR "/test-tmp");
    }
    // Header dates and date ranges come out the same on every machine.
    LocalTime::setTimeZone(QTimeZone::utc());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // In the program the loop keeps turning after a screen or an alert closes, and what it let go
    // is freed on a later turn; a test ends before those turns. Give them here, so the leak check
    // at exit sees only what nothing would ever free.
    for (int turn = 0; turn < 8; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return result;
}
