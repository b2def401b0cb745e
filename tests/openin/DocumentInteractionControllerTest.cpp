/*
 * Drives the open-in menu of DocumentInteractionController on the UI test desktop. Files are
 * written into the desktop fixture's file directory, a controller is made for each file URL, and
 * the action sheet it shows is inspected and pressed through the UI helpers. A RecordingDelegate
 * logs delegate callbacks in order, and the fixture records which file the desktop's application
 * was started with. Each test therefore checks both the callback sequence and whether anything was
 * launched.
 */
#include "platform/openin/DocumentInteractionController.h"

#include "platform/openin/DocumentInteractionControllerDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/common/DesktopApplicationFixture.h"
#include "tests/ui/UiFixture.h"

#include <QFile>

namespace {
// Each callback appends one line, so a test can compare the whole order of calls with a single
// list.
struct RecordingDelegate : DocumentInteractionControllerDelegate {
    QStringList calls;
    void didDismissOpenInMenu(DocumentInteractionController*) override {
        calls << QStringLiteral("dismissed");
    }
    void willBeginSendingToApplication(DocumentInteractionController*,
                                       const QString& application) override {
        calls << QStringLiteral("will begin ") + application;
    }
    void didEndSendingToApplication(DocumentInteractionController*,
                                    const QString& application) override {
        calls << QStringLiteral("did end ") + application;
    }
};

// The window of the UI tests on the private desktop.
class OpenInMenu : public UiFixture {
protected:
    // A file recorded by an earlier test would otherwise satisfy the waits below.
    void SetUp() override {
        desktop.clearRecord();
        UiFixture::SetUp();
    }
    // Returns the full path; a failed open is reported, but the path is still returned.
    QString makeFile(const QString& name, const QByteArray& content) {
        const QString path = desktop.filesDir() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
    RecordingDelegate delegate;
};
} // namespace

TEST_F(OpenInMenu, ListsTheApplicationsAndStartsTheChosenOneWithTheFile) {
    const QString path = makeFile(QStringLiteral("message.zip"), QByteArray("PK\x03\x04", 4));
    auto controller =
        DocumentInteractionController::interactionControllerWithURL(QUrl::fromLocalFile(path));
    ASSERT_NE(controller, nullptr);
    controller->setDelegate(&delegate);

    ASSERT_TRUE(controller->presentOpenInMenuFromRect(QRectF(20, 400, 280, 40), &rootView(), true));

    // The sheet is found by its title, the file name; it must hold the desktop's one application
    // and Cancel, in that order.
    ActionSheet* menu = UserInput::visibleActionSheet(QStringLiteral("message.zip"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->numberOfButtons(), 2);
    EXPECT_EQ(menu->buttonTitleAtIndex(0), desktop.applicationName());
    EXPECT_EQ(menu->buttonTitleAtIndex(1), QStringLiteral("Cancel"));
    ASSERT_TRUE(pressAlertButton(QStringLiteral("message.zip"), desktop.applicationName()));
    // Waits up to 10 seconds for the desktop fixture to record the file it was started with.
    ASSERT_TRUE(waitUntil([&] { return !desktop.recordedFile().isEmpty(); }, 10000));
    EXPECT_EQ(desktop.recordedFile(), path);
    // The delegate receives the application id, not the button title, and the dismissal comes
    // last, after sending has ended; the controller then holds no menu.
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("will begin ") + desktop.applicationId(),
                                           QStringLiteral("did end ") + desktop.applicationId(),
                                           QStringLiteral("dismissed")}));
    EXPECT_EQ(controller->menu(), nullptr);
}

TEST_F(OpenInMenu, CancelStartsNothing) {
    const QString path = makeFile(QStringLiteral("message-0.pdf"), "%PDF-1.4\n");
    auto controller =
        DocumentInteractionController::interactionControllerWithURL(QUrl::fromLocalFile(path));
    controller->setDelegate(&delegate);
    // An empty rect still lets the menu be presented.
    ASSERT_TRUE(controller->presentOpenInMenuFromRect(QRectF(), &rootView(), true));

    ASSERT_TRUE(pressAlertButton(QStringLiteral("message-0.pdf"), QStringLiteral("Cancel")));

    // Waits for the first callback, which must be the dismissal and nothing else.
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("dismissed")});
    EXPECT_TRUE(desktop.recordedFile().isEmpty());
}

TEST_F(OpenInMenu, ShowsNoMenuWhenNoApplicationOpensTheFile) {
    // An unknown extension and arbitrary bytes leave no application, so presenting returns false
    // with no sheet and no delegate call; a non-file URL gives no controller at all.
    const QString path =
        makeFile(QStringLiteral("notes.unknown-kind"), QByteArray("\x00\x01\x02\xff", 4));
    auto controller =
        DocumentInteractionController::interactionControllerWithURL(QUrl::fromLocalFile(path));
    controller->setDelegate(&delegate);

    EXPECT_FALSE(
        controller->presentOpenInMenuFromRect(QRectF(20, 400, 280, 40), &rootView(), true));

    EXPECT_TRUE(UserInput::visibleAlertTitles().isEmpty());
    EXPECT_EQ(controller->menu(), nullptr);
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(DocumentInteractionController::interactionControllerWithURL(
                  QUrl(QStringLiteral("https://example.com/message.zip"))),
              nullptr);
}

TEST_F(OpenInMenu, ReleasingTheControllerTakesItsMenuAway) {
    const QString path = makeFile(QStringLiteral("message.zip"), QByteArray("PK\x03\x04", 4));
    auto controller =
        DocumentInteractionController::interactionControllerWithURL(QUrl::fromLocalFile(path));
    controller->setDelegate(&delegate);
    ASSERT_TRUE(controller->presentOpenInMenuFromRect(QRectF(), &rootView(), false));

    // Destroying the controller while its menu is up must remove the sheet with no delegate call
    // and no launch.
    controller.reset();

    EXPECT_TRUE(waitUntil([] { return UserInput::visibleAlertTitles().isEmpty(); }));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(desktop.recordedFile().isEmpty());
}
