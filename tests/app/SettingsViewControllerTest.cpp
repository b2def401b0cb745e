/*
 * Tests the about screen controller: its background chosen by system version, its title bar and
 * report button, the page of links it builds from the settings, and the problem report from alert
 * to mail composer to a mail server on loopback. Most tests launch the application through
 * LaunchedApp and open the screen as the welcome screen's about button does. Settings are written
 * to the INI file named by PAPYRANT_SETTINGS before the screen or page that reads them is built.
 * The report tests press the confirmation alert's buttons by title and text, and wait for the
 * alert to be gone before they check anything.
 */
#include "app/SettingsViewController.h"

#include "app/AboutPage.h"
#include "platform/foundation/FileManager.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/DesktopApplicationFixture.h"
#include "tests/common/ParsedMail.h"
#include "tests/common/SmtpSink.h"
#include "tests/common/UiTestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The about screen as the welcome screen's about button opens it.
std::shared_ptr<SettingsViewController> openAbout(LaunchedApp& launched) {
    // openSettings builds and shows the controller, and sVC hands it back; callers assert it is
    // not null before using it.
    launched.welcome()->openSettings();
    return launched.welcome()->sVC();
}

// Counts only direct subviews of root, so a web view nested deeper is not counted; one level is
// enough to tell a replaced page from an added one.
int webViewCount(View& root) {
    int count = 0;
    for (const auto& sub : root.subviews()) {
        count += dynamic_cast<WebView*>(sub.get()) != nullptr ? 1 : 0;
    }
    return count;
}

// A mail server on loopback in the test's settings file, so that a composer can be created.
void configureMailServer(int port = 25) {
    // A fresh QSettings writes its values when it is destroyed, so they are in the file by the
    // time the function returns. TLS "none" lets a plain loopback sink take the session, and port
    // 25 is used when no sink port is given.
    QSettings settings(qEnvironmentVariable("PAPYRANT_SETTINGS"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("smtp/host"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("smtp/port"), port);
    settings.setValue(QStringLiteral("smtp/tls"), QStringLiteral("none"));
    settings.setValue(QStringLiteral("smtp/sender"), QStringLiteral("user@example.com"));
}

// Opens the settings file anew on each call, so a value set here is seen by any code that reads
// the file after the call returns.
void setSetting(const QString& key, const QString& value) {
    QSettings settings(qEnvironmentVariable("PAPYRANT_SETTINGS"), QSettings::IniFormat);
    settings.setValue(key, value);
}

// Shows the confirmation alert and presses one of its buttons.
::testing::AssertionResult answerReportAlert(SettingsViewController& about, const QString& button) {
    // A failure from pressAlertButton, such as a missing alert or button, is passed up as it is,
    // so the caller's assertion shows its message.
    about.sendReport();
    const auto pressed = pressAlertButton(QStringLiteral("Report a problem"), button);
    if (!pressed) {
        return pressed;
    }
    // Waiting for the alert list to empty, then running pending events, lets whatever the pressed
    // button set off (a composer being presented, say) happen before the caller checks.
    if (!waitUntil([] { return AlertView::alerts().empty(); })) {
        return ::testing::AssertionFailure() << "the alert stayed";
    }
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SettingsViewController, BackgroundFollowsTheSystemVersion) {
    // Versions below 5 get the grouped table colour and 5.0 and later get the under-page colour.
    // The 10.0 case checks that versions are compared as numbers: compared as text, "10.0" would
    // sort before "5.0".
    const std::vector<std::pair<QString, Color>> cases = {
        {QStringLiteral("4.3"), Color::groupTableViewBackgroundColor()},
        {QStringLiteral("4.3.5"), Color::groupTableViewBackgroundColor()},
        {QStringLiteral("5.0"), Color::underPageBackgroundColor()},
        {QStringLiteral("7.1"), Color::underPageBackgroundColor()},
        {QStringLiteral("10.0"), Color::underPageBackgroundColor()},
    };
    for (const auto& [version, color] : cases) {
        // Each case has its own sandbox, so the controller built in this round sees only this
        // round's version.
        TestSandbox sandbox(version);
        SettingsViewController about;
        EXPECT_EQ(about.view()->backgroundColor(), color) << version.toStdString();
    }
}

TEST(SettingsViewController, TitleBarClosesTheScreenAndTheReportButtonShowsAtItsFrame) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    ASSERT_NE(about, nullptr);
    NavigationBar* bar = about->titleBar();
    EXPECT_EQ(bar->frame(), QRectF(0, 22, 320, 44));
    EXPECT_EQ(bar->topItem()->title(), QStringLiteral("About"));
    EXPECT_EQ(bar->tintColor(), Color(0.0, 0.3, 0.8, 0.5));
    EXPECT_EQ(about->sendReportButton()->superview(), about->view().get());
    EXPECT_EQ(about->sendReportButton()->frame(), QRectF(20, 60, 280, 30));
    EXPECT_EQ(about->sendReportButton()->titleForState(ControlState::Normal),
              QStringLiteral("Report a problem"));

    // Both the left and the right item must close the screen. The screen is presented again before
    // each tap, so each item starts from the same state.
    for (auto item : {bar->topItem()->leftBarButtonItem(), bar->topItem()->rightBarButtonItem()}) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->style(), BarButtonItemStyle::Done);
        launched.welcome()->presentModalViewController(about, false);
        ASSERT_EQ(launched.welcome()->presentedViewController(), about);
        ASSERT_TRUE(UserInput::tapBarButton(*item)) << item->title().toStdString();
        EXPECT_TRUE(
            waitUntil([&] { return launched.welcome()->presentedViewController() == nullptr; }));
    }
    EXPECT_FALSE(
        about->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
}

TEST(SettingsViewController, LinkTapGoesToTheDesktopHandlerAndThePageStays) {
    // The fixture records what the desktop handler was given; it is cleared first so a record left
    // by an earlier test cannot satisfy the wait.
    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
    desktop.clearRecord();
    LaunchedApp launched;
    const QString site = QStringLiteral("https://papyrant.example.org/about?from=app");
    // Set before the screen opens, because the page is built from the settings as the screen
    // appears.
    setSetting(QStringLiteral("aboutWebsite"), site);
    auto about = openAbout(launched);
    WebView* page = about->settingsLabel();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->frame(), QRectF(20, 130, 300, 200));
    EXPECT_FALSE(page->isOpaque());
    const QString html = page->html();

    // The tap must hand the exact address, query included, to the desktop handler. The page's
    // HTML, the web view object and the presented screen must all stay unchanged.
    ASSERT_TRUE(UserInput::tapLink(*page, site));
    EXPECT_TRUE(waitUntil([&] { return desktop.recordedFile() == site; }, 10000))
        << desktop.recordedFile().toStdString();
    EXPECT_EQ(page->html(), html);
    EXPECT_EQ(about->settingsLabel(), page);
    EXPECT_EQ(launched.welcome()->presentedViewController(), about);

    // Loading the page itself is no link tap: it stays inside.
    desktop.clearRecord();
    // A navigation of type Other to about:blank is allowed to load inside the view. Running events
    // afterwards gives any queued hand-off the chance to appear in the record before the record is
    // checked.
    EXPECT_TRUE(about->shouldStartLoadWithRequest(page, QUrl(QStringLiteral("about:blank")),
                                                  WebViewNavigationType::Other));
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.recordedFile(), QString());
}

TEST(SettingsViewController, EachAppearanceBuildsOnePageInPlaceOfTheLast) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    WebView* first = about->settingsLabel();
    about->viewWillAppear(false);
    // A new appearance must build a new web view (a different pointer) while the view still holds
    // one, so the old page is taken out.
    EXPECT_NE(about->settingsLabel(), first);
    EXPECT_EQ(webViewCount(*about->view()), 1);
}

TEST(SettingsViewController, AboutPageAndSupportAddressComeFromTheSettings) {
    TestSandbox sandbox;
    // Unset: no link leads nowhere; only the rights notice stays.
    EXPECT_EQ(AboutPage::supportAddress(), QString());
    EXPECT_FALSE(AboutPage::html().contains(QStringLiteral("<a ")));
    EXPECT_EQ(AboutPage::html().count(QStringLiteral("<p align=\"left\">")), 1);

    setSetting(QStringLiteral("supportAddress"), QStringLiteral("help@example.net"));
    setSetting(QStringLiteral("aboutWebsite"), QStringLiteral("https://example.org/?a=1&b=2"));
    setSetting(QStringLiteral("aboutTwitter"), QStringLiteral("https://social.example.org/@p"));
    setSetting(QStringLiteral("aboutTwitterText"), QStringLiteral("@p"));
    setSetting(QStringLiteral("aboutFacebook"), QStringLiteral("https://pages.example.org/p"));
    EXPECT_EQ(AboutPage::supportAddress(), QStringLiteral("help@example.net"));
    const QString html = AboutPage::html();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<a href=\"mailto:help@example.net\">help@example.net</a>")));
    // The & in the website's query must come out escaped as &amp; inside the attribute.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/?a=1&amp;b=2\"")));
    EXPECT_TRUE(html.contains(QStringLiteral(">@p</a>")));
    // A link without its own text shows its address.
    EXPECT_TRUE(html.contains(QStringLiteral(">https://pages.example.org/p</a>")));
    for (const char* label : {"website:", "e-mail:", "Twitter:", "Facebook:"}) {
        EXPECT_TRUE(
            html.contains(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<a ").arg(QLatin1String(label))))
            << label;
    }
    // Five paragraphs: the rights notice plus one for each of the four entries that were set.
    EXPECT_EQ(html.count(QStringLiteral("<p align=\"left\">")), 5);
}

TEST(SettingsViewController, ReportBodyNamesTheDeviceAndSystemVersion) {
    // The device string's angle brackets come out as entities. The empty third argument leaves
    // nothing after "UDID ".
    EXPECT_EQ(SettingsViewController::reportBody(QStringLiteral("<Device: iPhone, 7.1>"),
                                                 QStringLiteral("7.1"), QString()),
              QStringLiteral(
                  "Please write here a brief description of the problem<br><br>"
                  "Automatically generated report from Papyrant follows:<br>"
                  "This device is &lt;Device: iPhone, 7.1&gt;<br>Running iOS 7.1<br>UDID <br>"));
}

// "Don't send" presents nothing. With no mail server configured, "Send" also presents nothing: the
// about screen stays presented over the welcome screen and the window's pixels match the snapshot
// taken before.
TEST(SettingsViewController, ReportAsksFirstAndWithoutAMailServerNothingChanges) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    ASSERT_TRUE(answerReportAlert(*about, QStringLiteral("Don't send")));
    EXPECT_EQ(about->presentedViewController(), nullptr);
    const QImage before = launched.app->window()->snapshot();
    ASSERT_TRUE(answerReportAlert(*about, QStringLiteral("Send")));
    EXPECT_EQ(about->presentedViewController(), nullptr);
    EXPECT_EQ(launched.welcome()->presentedViewController(), about);
    EXPECT_EQ(launched.app->window()->snapshot(), before);
}

// The report as a user sends it: the button, the alert, the composer's Send, and the mail as a
// server on loopback receives it, with the application's log attached.
TEST(SettingsViewController, ReportReachesTheMailServerWithTheLogAndTheRunningDevice) {
    struct Case {
        QString model;
        QString version;
        QString support;
    };
    // The simulator case has a support address, which fills the composer's To field. The device
    // case has none, so the field starts empty and the test types a recipient.
    const Case cases[] = {
        {QStringLiteral("iPhone Simulator"), QStringLiteral("6.1"),
         QStringLiteral("help@example.net")},
        {QStringLiteral("iPhone"), QStringLiteral("7.1.2"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        SmtpSink sink;
        LaunchedApp launched(c.version, c.model);
        // On a device the data folder exists once the list has been opened.
        QDir().mkpath(VelmoraLogger::docsPath());
        VelmoraLogger::log(QStringLiteral("Before the report"), Severity::Info);
        // Pointed at this round's sink after launch but before the report button is tapped, when
        // the composer is created.
        configureMailServer(sink.port());
        if (!c.support.isEmpty()) {
            setSetting(QStringLiteral("supportAddress"), c.support);
        }
        auto about = openAbout(launched);
        ASSERT_TRUE(UserInput::tap(*about->sendReportButton()));
        ASSERT_TRUE(pressAlertButton(QStringLiteral("Report a problem"), QStringLiteral("Send")));
        ASSERT_TRUE(waitUntil([&] { return about->presentedViewController() != nullptr; }));
        auto composer =
            std::dynamic_pointer_cast<MailComposeViewController>(about->presentedViewController());
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->mailComposeDelegate(), about.get());
        EXPECT_EQ(composer->toField()->text(), c.support);
        if (c.support.isEmpty()) {
            // No support address set: the user names the recipient.
            ASSERT_TRUE(
                UserInput::typeText(*composer->toField(), QStringLiteral("me@example.org")));
        }
        ASSERT_TRUE(UserInput::tapBarButton(*composer->sendButton()));
        ASSERT_TRUE(sink.waitForSession());
        // After the session the composer goes away by itself, leaving the about screen presented
        // with its page still in place.
        EXPECT_TRUE(waitUntil([&] { return about->presentedViewController() == nullptr; }, 15000));
        EXPECT_EQ(launched.welcome()->presentedViewController(), about);
        EXPECT_NE(about->settingsLabel(), nullptr);

        const SmtpSink::Session session = sink.session();
        const QString recipient =
            c.support.isEmpty() ? QStringLiteral("me@example.org") : c.support;
        // Recipients come back in the angle-bracket form of the RCPT command, one entry for the
        // single address.
        EXPECT_EQ(session.recipients, QStringList{QStringLiteral("<%1>").arg(recipient)});
        const ParsedMail mail = ParsedMail::parse(session.data);
        EXPECT_EQ(mail.headers.value("subject"), "Papyrant");
        // Part 0 is the HTML body and part 1 the log attachment.
        ASSERT_EQ(mail.parts.size(), 2u);
        const QString body = QString::fromUtf8(mail.parts[0].content);
        EXPECT_TRUE(body.contains(
            QStringLiteral("This device is &lt;Device: %1, %2&gt;<br>").arg(c.model, c.version)))
            << body.toStdString();
        EXPECT_TRUE(
            body.contains(QStringLiteral("<br>Running iOS %1<br>UDID <br>").arg(c.version)));
        EXPECT_TRUE(mail.parts[1].headers.value("content-type").startsWith("text/plain"));
        EXPECT_EQ(mail.parts[1].parameter("content-disposition", "filename"), "Papyrant.log");
        // The log as it stood when the composer was made; it may have grown since.
        const QByteArray attached = mail.parts[1].content;
        EXPECT_TRUE(attached.contains("\nBefore the report"));
        // The log is read when the composer is made, so the current log must begin with exactly
        // the attached bytes.
        EXPECT_TRUE(logText().startsWith(attached));
    }
}
