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
#include "platform/ui/WebView.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/UiTestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The about screen as the welcome screen's about button opens it.
std::shared_ptr<SettingsViewController> openAbout(LaunchedApp& launched) {
    launched.welcome()->openSettings();
    return launched.welcome()->sVC();
}

int webViewCount(View& root) {
    int count = 0;
    for (const auto& sub : root.subviews()) {
        count += dynamic_cast<WebView*>(sub.get()) != nullptr ? 1 : 0;
    }
    return count;
}

// A mail server in the test's settings file, so that a composer can be created.
void configureMailServer() {
    QSettings settings(qEnvironmentVariable("PAPYRANT_SETTINGS"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("smtp/host"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("smtp/sender"), QStringLiteral("user@example.com"));
}

// Shows the confirmation alert and presses one of its buttons.
::testing::AssertionResult answerReportAlert(SettingsViewController& about, const QString& button) {
    about.sendReport();
    const auto pressed = pressAlertButton(QStringLiteral("Report a problem"), button);
    if (!pressed) {
        return pressed;
    }
    if (!waitUntil([] { return AlertView::alerts().empty(); })) {
        return ::testing::AssertionFailure() << "the alert stayed";
    }
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SettingsViewController, BackgroundFollowsTheSystemVersion) {
    const std::vector<std::pair<QString, Color>> cases = {
        {QStringLiteral("4.3"), Color::groupTableViewBackgroundColor()},
        {QStringLiteral("4.3.5"), Color::groupTableViewBackgroundColor()},
        {QStringLiteral("5.0"), Color::underPageBackgroundColor()},
        {QStringLiteral("7.1"), Color::underPageBackgroundColor()},
        {QStringLiteral("10.0"), Color::underPageBackgroundColor()},
    };
    for (const auto& [version, color] : cases) {
        TestSandbox sandbox(version);
        SettingsViewController about;
        EXPECT_EQ(about.view()->backgroundColor(), color) << version.toStdString();
    }
}

TEST(SettingsViewController, TitleBarClosesTheScreenAndTheReportButtonIsNotShown) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    ASSERT_NE(about, nullptr);
    NavigationBar* bar = about->titleBar();
    EXPECT_EQ(bar->frame(), QRectF(0, 22, 320, 44));
    EXPECT_EQ(bar->topItem()->title(), QStringLiteral("About"));
    EXPECT_EQ(bar->tintColor(), Color(0.0, 0.3, 0.8, 0.5));
    EXPECT_EQ(about->sendReportButton()->superview(), nullptr);
    EXPECT_EQ(about->sendReportButton()->frame(), QRectF(20, 60, 280, 30));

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

TEST(SettingsViewController, LinkTapGoesToTheSystemAndThePageStays) {
    LaunchedApp launched;
    std::vector<QUrl> opened;
    Application::setOpenURLHook([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    auto about = openAbout(launched);
    WebView* page = about->settingsLabel();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->frame(), QRectF(20, 130, 300, 200));
    EXPECT_FALSE(page->isOpaque());
    EXPECT_TRUE(page->html().contains(QStringLiteral("mailto:support@example.com")));
    const QString html = page->html();

    ASSERT_TRUE(UserInput::tapLink(*page, QStringLiteral("https://www.example.com/papyrant")));
    EXPECT_TRUE(waitUntil([&] { return !opened.empty(); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.example.com/papyrant")));
    EXPECT_EQ(page->html(), html);
    EXPECT_EQ(about->settingsLabel(), page);

    EXPECT_FALSE(about->shouldStartLoadWithRequest(
        page, QUrl(QStringLiteral("mailto:a@example.com")), WebViewNavigationType::LinkClicked));
    EXPECT_TRUE(about->shouldStartLoadWithRequest(page, QUrl(QStringLiteral("about:blank")),
                                                  WebViewNavigationType::Other));
    EXPECT_EQ(opened.size(), 2u);
    Application::setOpenURLHook({});
}

TEST(SettingsViewController, EachAppearanceBuildsOnePageInPlaceOfTheLast) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    WebView* first = about->settingsLabel();
    about->viewWillAppear(false);
    EXPECT_NE(about->settingsLabel(), first);
    EXPECT_EQ(webViewCount(*about->view()), 1);
}

TEST(SettingsViewController, AboutPageAndSupportAddressComeFromTheSettings) {
    TestSandbox sandbox;
    {
        QSettings settings(qEnvironmentVariable("PAPYRANT_SETTINGS"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("supportAddress"), QStringLiteral("help@example.net"));
        settings.setValue(QStringLiteral("aboutWebsite"),
                          QStringLiteral("https://example.org/?a=1&b=2"));
    }
    EXPECT_EQ(AboutPage::supportAddress(), QStringLiteral("help@example.net"));
    const QString html = AboutPage::html();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<a href=\"mailto:help@example.net\">help@example.net</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/?a=1&amp;b=2\"")));
    for (const char* label : {"website:", "e-mail:", "Twitter:", "Facebook:"}) {
        EXPECT_TRUE(
            html.contains(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<a ").arg(QLatin1String(label))))
            << label;
    }
    EXPECT_EQ(html.count(QStringLiteral("<p align=\"left\">")), 5);
}

TEST(SettingsViewController, ReportBodyNamesTheDeviceAndSystemVersion) {
    EXPECT_EQ(
        SettingsViewController::reportBody(QStringLiteral("<Device: iPhone, 7.1>"),
                                           QStringLiteral("7.1"), QString()),
        QStringLiteral("Please write here a brief description of the problem<br><br>"
                       "Automatically generated report from Papyrant follows:<br>"
                       "This device is <Device: iPhone, 7.1><br>Running iOS 7.1<br>UDID <br>"));
}

TEST(SettingsViewController, ReportAsksFirstAndNeedsAMailAccount) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    ASSERT_TRUE(answerReportAlert(*about, QStringLiteral("Don't send")));
    EXPECT_EQ(about->presentedViewController(), nullptr);
    ASSERT_TRUE(answerReportAlert(*about, QStringLiteral("Send")));
    EXPECT_EQ(about->presentedViewController(), nullptr);
    EXPECT_EQ(launched.welcome()->presentedViewController(), about);
}

TEST(SettingsViewController, ReportMailGoesToSupportWithTheDeviceAndLogTxt) {
    for (const bool withLogTxt : {true, false}) {
        LaunchedApp launched(QStringLiteral("7.1"));
        configureMailServer();
        if (withLogTxt) {
            ASSERT_TRUE(FileManager::writeFileAtomically(
                launched.sandbox.home() + QStringLiteral("/log.txt"), "first line\n"));
        }
        auto about = openAbout(launched);
        ASSERT_TRUE(answerReportAlert(*about, QStringLiteral("Send")));
        auto composer =
            std::dynamic_pointer_cast<MailComposeViewController>(about->presentedViewController());
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->mailComposeDelegate(), about.get());
        const MailMessage mail = composer->message();
        EXPECT_EQ(mail.subject(), QStringLiteral("Papyrant"));
        EXPECT_EQ(mail.toRecipients(), QStringList{QStringLiteral("support@example.com")});
        EXPECT_TRUE(mail.isHTML());
        EXPECT_TRUE(mail.body().contains(QStringLiteral("<br>Running iOS 7.1<br>UDID <br>")));
        if (withLogTxt) {
            ASSERT_EQ(mail.attachments().size(), 1u);
            EXPECT_EQ(mail.attachments()[0].fileName, QStringLiteral("log.txt"));
            EXPECT_EQ(mail.attachments()[0].mimeType, QStringLiteral("text/plain"));
            EXPECT_EQ(mail.attachments()[0].data, QByteArray("first line\n"));
        } else {
            EXPECT_TRUE(mail.attachments().empty());
        }

        composer->cancel();
        EXPECT_TRUE(waitUntil([&] { return about->presentedViewController() == nullptr; }));
        EXPECT_EQ(launched.welcome()->presentedViewController(), about);
        EXPECT_NE(about->settingsLabel(), nullptr);
    }
}
