#include "app/AboutPage.h"
#include "app/SettingsViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/UiTestHelpers.h"

#include <QFile>
#include <QCoreApplication>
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

class ComposerFactoryOverride {
public:
    explicit ComposerFactoryOverride(SettingsViewController::MailComposerFactory factory) {
        SettingsViewController::setMailComposerFactory(std::move(factory));
    }
    ~ComposerFactoryOverride() { SettingsViewController::setMailComposerFactory({}); }
};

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
        EXPECT_TRUE(waitUntil([&] { return launched.welcome()->presentedViewController() == nullptr; }));
    }
    EXPECT_FALSE(about->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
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

    EXPECT_FALSE(about->shouldStartLoadWithRequest(page, QUrl(QStringLiteral("mailto:a@example.com")),
                                                   WebViewNavigationType::LinkClicked));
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
        settings.setValue(QStringLiteral("aboutWebsite"), QStringLiteral("https://example.org/?a=1&b=2"));
    }
    EXPECT_EQ(AboutPage::supportAddress(), QStringLiteral("help@example.net"));
    const QString html = AboutPage::html();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"mailto:help@example.net\">help@example.net</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/?a=1&amp;b=2\"")));
    for (const char* label : {"website:", "e-mail:", "Twitter:", "Facebook:"}) {
        EXPECT_TRUE(html.contains(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<a ").arg(QLatin1String(label))))
            << label;
    }
    EXPECT_EQ(html.count(QStringLiteral("<p align=\"left\">")), 5);
    EXPECT_EQ(SettingsViewController::prepareReport().recipients,
              QStringList{QStringLiteral("help@example.net")});
}

TEST(SettingsViewController, ReportBodyNamesTheDeviceAndSystemVersion) {
    EXPECT_EQ(SettingsViewController::reportBody(QStringLiteral("<Device: iPhone, 7.1>"),
                                                 QStringLiteral("7.1"), QString()),
              QStringLiteral("Please write here a brief description of the problem<br><br>"
                             "Automatically generated report from Papyrant follows:<br>"
                             "This device is <Device: iPhone, 7.1><br>Running iOS 7.1<br>UDID <br>"));

    TestSandbox sandbox(QStringLiteral("7.1"));
    const ProblemReport report = SettingsViewController::prepareReport();
    EXPECT_EQ(report.subject, QStringLiteral("Papyrant"));
    EXPECT_TRUE(report.htmlBody.contains(QStringLiteral("<br>Running iOS 7.1<br>UDID <br>")));
    EXPECT_EQ(report.recipients, QStringList{QStringLiteral("support@example.com")});
    EXPECT_FALSE(report.attachment.has_value());
}

TEST(SettingsViewController, ReportAttachesLogTxtWhenItCanBeRead) {
    TestSandbox sandbox;
    ASSERT_TRUE(FileManager::writeFileAtomically(sandbox.home() + QStringLiteral("/log.txt"),
                                                 "first line\n"));
    const ProblemReport report = SettingsViewController::prepareReport();
    EXPECT_EQ(report.attachment, QByteArray("first line\n"));
    EXPECT_EQ(report.attachmentMimeType, QStringLiteral("text/plain"));
    EXPECT_EQ(report.attachmentFileName, QStringLiteral("log.txt"));
}

TEST(SettingsViewController, ReportAsksFirstAndOpensTheComposerOnlyOnSend) {
    LaunchedApp launched;
    auto about = openAbout(launched);
    int created = 0;
    std::shared_ptr<ViewController> composer;
    const ComposerFactoryOverride factory(
        [&](const ProblemReport& report, SettingsViewController* delegate) {
            ++created;
            EXPECT_EQ(delegate, about.get());
            EXPECT_EQ(report.subject, QStringLiteral("Papyrant"));
            return composer;
        });

    about->sendReport();
    ASSERT_TRUE(pressAlertButton(QStringLiteral("Report a problem"), QStringLiteral("Don't send")));
    EXPECT_TRUE(waitUntil([] { return AlertView::alerts().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(created, 0);

    // No mail account: no composer, nothing changes on the screen.
    about->sendReport();
    ASSERT_TRUE(pressAlertButton(QStringLiteral("Report a problem"), QStringLiteral("Send")));
    ASSERT_TRUE(waitUntil([&] { return created == 1; }));
    EXPECT_EQ(about->presentedViewController(), nullptr);

    composer = std::make_shared<ViewController>();
    about->sendReport();
    ASSERT_TRUE(pressAlertButton(QStringLiteral("Report a problem"), QStringLiteral("Send")));
    ASSERT_TRUE(waitUntil([&] { return about->presentedViewController() == composer; }));
    about->didFinishWithResult(composer.get(), 0, QString());
    EXPECT_TRUE(waitUntil([&] { return about->presentedViewController() == nullptr; }));
    EXPECT_EQ(launched.welcome()->presentedViewController(), about);
}
