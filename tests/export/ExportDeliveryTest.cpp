/*
 * Tests how a finished export reaches the user: by mail through a loopback SMTP sink, through the
 * Dropbox upload screen, through the open-in menu to a private desktop application, and through
 * the flag parser ExportDelivery::readsAsTrue. ExportDeliveryFixture builds on
 * ExportScreenFixture. exportAndShowSheet sets up the device, grows the data when asked, presents
 * one conversation and generates until the delivery sheet shows. Each mail test then calls
 * configureServer before pressing "E-Mail", because the composer is only made when the settings
 * file names a server. ExportOpenIn runs one open-in test over four parameter cases.
 */
#include "export/ExportDelivery.h"

#include "export/DropboxViewController.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/openin/DocumentInteractionController.h"
#include "platform/openin/OpenInService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "tests/common/DesktopApplicationFixture.h"
#include "tests/common/ParsedMail.h"
#include "tests/common/SmtpSink.h"
#include "tests/export/ExportScreenFixture.h"

namespace {
// Turns UTF-8 literals into QString; every test uses it for strings and preference values.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Yields an empty array when the file cannot be opened, so a comparison with a missing file fails
// instead of throwing.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 150 more SMS in the group conversation of the generation-6 fixture: with one page per file
// the export spreads over several PDF files.
const char* const kMoreSms =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
    "INSERT INTO message (guid, text, handle_id, service, date, is_read) "
    "SELECT 'more-' || i, 'More message number ' || i, 4, 'SMS', 400005000 + i, 1 FROM n;";
} // namespace

// A finished export of the generation-6 fixture with its delivery sheet showing, a private
// desktop whose one application records the file it opens, and a mail server on loopback when
// the test configures one.
class ExportDeliveryFixture : public ExportScreenFixture {
protected:
    // Starting from an empty record means the open-in test's wait on recordedFile only sees the
    // file opened in this test, even though the desktop singleton is shared by every test.
    void SetUp() override {
        desktop.clearRecord(); // also makes the private desktop before the first lookup
    }

    // Exports one conversation (several files when severalFiles) with the preferences given.
    ::testing::AssertionResult exportAndShowSheet(VelmoraPreferences::Dictionary preferences,
                                                  bool severalFiles = false) {
        // The key is inserted before useDevice because useDevice only adds its default of 200
        // pages when maxPages is missing.
        if (severalFiles) {
            preferences.insert(s("maxPages"), s("1"));
        }
        useDevice(s("6.1"), s("sms6.sql"), preferences);
        if (severalFiles) {
            // Must follow useDevice, which builds the database, and precede present, which opens
            // the screen over it.
            execute(kMoreSms);
            // The several-file run exports the list {4, 5}, the one-file run the list {1}; the
            // guid list is empty in both.
            present({{{s("4"), s("5")}}}, {});
        } else {
            present({{{s("1")}}}, {});
        }
        // A minute is allowed for the run; the failure names a missing sheet or an ignored tap.
        return generate(60000);
    }

    // Replaces the whole settings file with an [smtp] section for the loopback sink without TLS;
    // port 2525 would end it with "port=2525". ASSERT_TRUE in a void helper only returns from the
    // helper, so the test goes on even if the file could not be written.
    void configureServer(int port) {
        QFile file(PlatformSettings::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[smtp]\nhost=127.0.0.1\ntls=none\nsender=papyrant@example.org\nport=" +
                   QByteArray::number(port) + '\n');
    }

    // The sheet is found by this title, the "INFO2" text, the screen's extraction count and the
    // "INFO3" text joined by spaces.
    QString title() const { return sheetTitle(screen->extractionCounter()); }

    // Null both when nothing is presented and when the presented controller is not a mail
    // composer, so tests also use it as the check that mail opened.
    std::shared_ptr<MailComposeViewController> composer() const {
        return std::dynamic_pointer_cast<MailComposeViewController>(
            screen->presentedViewController());
    }
    ::testing::AssertionResult chooseMail() {
        // A failure from pressing the sheet button passes through unchanged, keeping its own
        // message.
        auto result = pressAlertButton(title(), s("E-Mail"));
        if (!result) {
            return result;
        }
        if (!waitUntil([&] { return composer() != nullptr; })) {
            return ::testing::AssertionFailure() << "no mail composer";
        }
        return ::testing::AssertionSuccess();
    }

    // Types the recipients, sends, and waits until the composer and then the screen close; the
    // screen must outlive the composer by the delayed close.
    void sendTo(const QString& recipients) {
        auto mail = composer();
        ASSERT_TRUE(mail);
        ASSERT_TRUE(UserInput::typeText(*mail->toField(), recipients));
        ASSERT_TRUE(UserInput::tapBarButton(*mail->sendButton()));
        expectComposerThenScreenClose();
    }
    // Fifteen seconds cover the SMTP exchange; while the composer is gone, root must still present
    // the screen, which then closes by itself.
    void expectComposerThenScreenClose() {
        ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }, 15000));
        EXPECT_EQ(root->presentedViewController(), screen);
        EXPECT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
    }

    // Returns null when no sheet titled with fileName appears in time; the assignment inside the
    // lambda keeps the last lookup.
    static ActionSheet* openInMenu(const QString& fileName) {
        ActionSheet* menu = nullptr;
        waitUntil([&] { return (menu = UserInput::visibleActionSheet(fileName)) != nullptr; });
        return menu;
    }

    // A reference to a process-wide singleton, which is why SetUp clears its record.
    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
};

TEST_F(ExportDeliveryFixture, GenerateThenMailSendsTheZipToTheTypedRecipients) {
    SmtpSink sink;
    ASSERT_TRUE(exportAndShowSheet({{s("zipCompress"), s("1")}}));
    configureServer(sink.port());
    ASSERT_TRUE(chooseMail());

    auto mail = composer();
    EXPECT_EQ(mail->subjectField()->text(), s("Papyrant"));
    EXPECT_TRUE(mail->toField()->text().isEmpty());
    ASSERT_EQ(mail->message().attachments().size(), 1u);
    // The attachment is referenced by path, so its bytes are read when the mail goes out.
    EXPECT_FALSE(mail->message().attachments()[0].filePath.isEmpty()) << "read while sending";
    sendTo(s("anna@example.com, bo@example.net"));

    ASSERT_TRUE(sink.waitForSession());
    const SmtpSink::Session session = sink.session();
    // The comma-separated To text becomes one recipient per address, which the sink records in
    // angle brackets.
    EXPECT_EQ(session.recipients, (QStringList{s("<anna@example.com>"), s("<bo@example.net>")}));
    const ParsedMail parsed = ParsedMail::parse(session.data);
    EXPECT_EQ(parsed.headers.value("subject"), "Papyrant");
    // Part 0 is the HTML body, part 1 the zip.
    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(parsed.parts[0].headers.value("content-type"), "text/html; charset=UTF-8");
    EXPECT_TRUE(parsed.parts[0].content.contains("This has been generated by Papyrant"));
    EXPECT_TRUE(parsed.parts[1].headers.value("content-type").startsWith("application/zip;"));
    EXPECT_EQ(parsed.parts[1].parameter("content-disposition", "filename"), "message.zip");
    const QByteArray zipBytes = fileBytes(zip());
    ASSERT_FALSE(zipBytes.isEmpty());
    // The attached bytes must match the zip left on disk.
    EXPECT_EQ(parsed.parts[1].content, zipBytes);
    EXPECT_TRUE(logHas(s("Sending attachment")));
}

TEST_F(ExportDeliveryFixture, MailWithoutZipAttachesEveryPdfAndSkipsAMissingOne) {
    SmtpSink sink;
    ASSERT_TRUE(
        exportAndShowSheet({{s("zipCompress"), s("0")}, {s("sequencePrefix"), s("chat")}}, true));
    const qint64 files = screen->generatedPDFs();
    ASSERT_GE(files, 3);
    const auto pdfOf = [&](qint64 n) {
        return QStringLiteral("%1/chat-%2.pdf").arg(docs).arg(n);
    };
    // Removed after the run but before mail opens, so the composer must notice the gap itself.
    ASSERT_TRUE(QFile::remove(pdfOf(1)));
    configureServer(sink.port());
    ASSERT_TRUE(chooseMail());

    EXPECT_EQ(MessageDbFixture::logLines().count(s("Generated PDF not found")), 1);
    // With three files, one is missing, leaving two attachments.
    ASSERT_EQ(composer()->message().attachments().size(), size_t(files - 1));
    sendTo(s("anna@example.com"));

    ASSERT_TRUE(sink.waitForSession());
    const ParsedMail parsed = ParsedMail::parse(sink.session().data);
    // One body part plus files - 1 attachments adds up to files parts.
    ASSERT_EQ(parsed.parts.size(), size_t(files));
    // Part 1 is the first attachment; with three files, parts 1 and 2 carry chat-0 and chat-2,
    // since n == 1 is skipped.
    qsizetype part = 1;
    for (qint64 n = 0; n < files; ++n) {
        if (n == 1) {
            continue;
        }
        const auto& attachment = parsed.parts[size_t(part++)];
        EXPECT_TRUE(attachment.headers.value("content-type").startsWith("application/pdf;"));
        EXPECT_EQ(attachment.parameter("content-disposition", "filename"),
                  QStringLiteral("chat-%1.pdf").arg(n).toUtf8());
        EXPECT_EQ(attachment.content, fileBytes(pdfOf(n))) << n;
    }
}

TEST_F(ExportDeliveryFixture, MailGivenUpAfterAFailedDeliveryKeepsTheFilesAndClosesTheScreen) {
    // The sink answers with 550, which must reach the composer's status label.
    SmtpSink sink({550, 0, false});
    ASSERT_TRUE(exportAndShowSheet({{s("zipCompress"), s("1")}}));
    configureServer(sink.port());
    ASSERT_TRUE(chooseMail());
    auto mail = composer();
    ASSERT_TRUE(UserInput::typeText(*mail->toField(), s("nobody@example.com")));
    ASSERT_TRUE(UserInput::tapBarButton(*mail->sendButton()));
    // Waits for the send to end rather than for a close, since a failed delivery keeps the
    // composer up.
    ASSERT_TRUE(waitUntil([&] { return !mail->isSending(); }, 15000));

    // The failure shows in the composer, over the export screen, with nothing lost.
    EXPECT_EQ(screen->presentedViewController(), mail);
    EXPECT_TRUE(mail->statusLabel()->text().contains(s("550")));
    EXPECT_TRUE(QFile::exists(zip()));

    // Cancelling after the failure takes the same close sequence, and the zip still stays.
    ASSERT_TRUE(UserInput::tapBarButton(*mail->cancelButton()));
    expectComposerThenScreenClose();
    EXPECT_TRUE(QFile::exists(zip()));
}

TEST_F(ExportDeliveryFixture, SendButtonOpensTheMailAndItsCancelClosesTheScreen) {
    SmtpSink sink;
    ASSERT_TRUE(exportAndShowSheet({{s("zipCompress"), s("0")}}));
    configureServer(sink.port());
    // "Dropbox" presents the upload screen for the PDF files; its Cancel before any link closes
    // it and leaves the export screen as it was. The browser is a stand-in.
    Application::setOpenURLHook([](const QUrl&) { return true; });
    PlatformSettings::setOverride(s("dropbox/redirectPort"), 0);
    ASSERT_TRUE(pressAlertButton(title(), s("Dropbox")));
    std::shared_ptr<DropboxViewController> upload;
    ASSERT_TRUE(waitUntil([&] {
        upload =
            std::dynamic_pointer_cast<DropboxViewController>(screen->presentedViewController());
        return upload != nullptr;
    }));
    // With zipCompress 0 the upload offers the lone PDF under the base name "message".
    EXPECT_FALSE(upload->uploadZIP());
    EXPECT_EQ(upload->fileName(), s("message"));
    EXPECT_EQ(upload->files(), QStringList{s("message-0.pdf")});
    // The left button of the upload title bar is its Cancel.
    ASSERT_TRUE(UserInput::tapBarButton(*upload->titleBar()->topItem()->leftBarButtonItem()));
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    EXPECT_EQ(root->presentedViewController(), screen);
    // Cleared so later tests open URLs normally.
    Application::setOpenURLHook({});

    // The title bar's "Send" reaches the same mail as the sheet's "E-Mail".
    ASSERT_TRUE(UserInput::tapBarButton(*screen->titleBarView()->topItem()->rightBarButtonItem()));
    ASSERT_TRUE(waitUntil([&] { return composer() != nullptr; }));
    ASSERT_EQ(composer()->message().attachments().size(), 1u);
    EXPECT_EQ(composer()->message().attachments()[0].fileName, s("message-0.pdf"));
    ASSERT_TRUE(UserInput::tapBarButton(*composer()->cancelButton()));
    expectComposerThenScreenClose();
    // An empty sender shows the cancelled mail never reached the sink.
    EXPECT_TRUE(sink.session().mailFrom.isEmpty());
}

// No configureServer call here, so the settings file carries no SMTP section.
TEST_F(ExportDeliveryFixture, MailWithoutServerSaysWhichSettingsItTakesAndLeavesTheScreenOpen) {
    ASSERT_TRUE(exportAndShowSheet({{s("zipCompress"), s("1")}}));
    ASSERT_TRUE(pressAlertButton(title(), s("E-Mail")));
    ASSERT_TRUE(
        waitUntil([] { return logHas(s("CRITICAL:THE MAILCOMPOSEVIEWCONTROLLER IS NIL")); }));
    ASSERT_TRUE(alertAppears(tr("Warning")));
    const QString message = UserInput::visibleAlert(tr("Warning"))->message();
    EXPECT_TRUE(message.startsWith(s("Mail is not set up."))) << message.toStdString();
    // The warning must name both required keys and the settings file's path.
    for (const QString& named : {s("smtp/host"), s("smtp/sender"), PlatformSettings::filePath()}) {
        EXPECT_TRUE(message.contains(named)) << named.toStdString();
    }
    ASSERT_TRUE(pressAlertButton(tr("Warning"), s("OK")));
    // The screen stays open after the warning.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(root->presentedViewController(), screen);

    // The title bar's "Send" says the same.
    ASSERT_TRUE(UserInput::tapBarButton(*screen->titleBarView()->topItem()->rightBarButtonItem()));
    ASSERT_TRUE(alertAppears(tr("Warning")));
    EXPECT_EQ(UserInput::visibleAlert(tr("Warning"))->message(), message);
    ASSERT_TRUE(pressAlertButton(tr("Warning"), s("OK")));
    EXPECT_EQ(root->presentedViewController(), screen);
}

namespace {
// One open-in scenario: name labels the test, zipCompress is the preference value, offered is the
// file name expected as the menu title and path, and tablet switches the screen kind.
struct OpenInCase {
    const char* name;
    const char* zipCompress;
    const char* prefix; // nullptr: no value
    bool severalFiles;
    const char* offered;
    bool tablet;
};
// Found by argument-dependent lookup, so gtest prints the case name instead of the struct's raw
// bytes.
void PrintTo(const OpenInCase& c, std::ostream* os) {
    *os << c.name;
}
} // namespace

class ExportOpenIn : public ExportDeliveryFixture,
                     public ::testing::WithParamInterface<OpenInCase> {};

TEST_P(ExportOpenIn, OffersTheFileToTheChosenApplicationAndStaysOpen) {
    const OpenInCase& c = GetParam();
    if (c.tablet) {
        // Set before exportAndShowSheet so the screen is built in tablet mode; TearDown unsets it.
        qputenv("PAPYRANT_SCREEN", "tablet");
    }
    VelmoraPreferences::Dictionary preferences{{s("zipCompress"), s(c.zipCompress)}};
    if (c.prefix != nullptr) {
        preferences.insert(s("sequencePrefix"), s(c.prefix));
    }
    ASSERT_TRUE(exportAndShowSheet(preferences, c.severalFiles));
    // Confirms the severalFiles setting really produced more than one PDF.
    ASSERT_EQ(screen->generatedPDFs() > 1, c.severalFiles);
    ASSERT_TRUE(pressAlertButton(title(), tr("OPENWITH")));

    ActionSheet* menu = openInMenu(s(c.offered));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(AlertView::alerts().empty());
    // Only on a tablet is the menu a popover, anchored at the Generate button's frame converted to
    // window coordinates.
    EXPECT_EQ(menu->isPopover(), c.tablet);
    if (c.tablet) {
        EXPECT_EQ(menu->anchorRect(),
                  screen->view()->convertRect(screen->generateButton()->frame(), nullptr));
    }
    ASSERT_TRUE(screen->ic());
    // The interaction controller must point at the offered file in the data folder.
    EXPECT_EQ(screen->ic()->URL().toLocalFile(), docs + u'/' + s(c.offered));

    ASSERT_TRUE(pressAlertButton(s(c.offered), desktop.applicationName()));
    EXPECT_TRUE(waitUntil([&] { return !desktop.recordedFile().isEmpty(); }, 10000));
    EXPECT_EQ(desktop.recordedFile(), docs + u'/' + s(c.offered));
    // Handing the file to an application leaves the export screen presented.
    EXPECT_EQ(root->presentedViewController(), screen);
}

// ZipWhateverTheFiles shows several PDFs still offer the single message.zip; Prefix shows
// sequencePrefix renames the zip to chat.zip.
INSTANTIATE_TEST_SUITE_P(
    Choices, ExportOpenIn,
    ::testing::Values(OpenInCase{"OnePdf", "0", nullptr, false, "message-0.pdf", false},
                      OpenInCase{"ZipWhateverTheFiles", "1", nullptr, true, "message.zip", false},
                      OpenInCase{"Prefix", "1", "chat", false, "chat.zip", false},
                      OpenInCase{"TabletPointsAtGenerate", "0", nullptr, false, "message-0.pdf",
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeated twice to show the warning and the returned sheet are the same each time.
TEST_F(ExportDeliveryFixture, OpenInWithSeveralPdfsWarnsAndOffersTheSheetWithoutUpload) {
    ASSERT_TRUE(exportAndShowSheet({{s("zipCompress"), s("0")}}, true));
    const QString firstTitle = title();

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(pressAlertButton(firstTitle, tr("OPENWITH"))) << round;
        ASSERT_TRUE(alertAppears(tr("Warning")));
        AlertView* warning = UserInput::visibleAlert(tr("Warning"));
        EXPECT_EQ(warning->message(), tr("ALERT3"));
        ASSERT_EQ(warning->numberOfButtons(), 1);
        EXPECT_EQ(warning->buttonTitleAtIndex(0), s("OK"));
        // No interaction controller is made when several unzipped PDFs exist.
        EXPECT_FALSE(screen->ic());
        ASSERT_TRUE(pressAlertButton(tr("Warning"), s("OK")));

        ASSERT_TRUE(
            waitUntil([&] { return UserInput::visibleActionSheet(firstTitle) != nullptr; }));
        ActionSheet* again = UserInput::visibleActionSheet(firstTitle);
        EXPECT_FALSE(again->isPopover());
        // Three buttons and no upload: OPENWITH as destructive index 0, E-Mail, then Cancel at
        // index 2.
        ASSERT_EQ(again->numberOfButtons(), 3);
        EXPECT_EQ(again->buttonTitleAtIndex(0), tr("OPENWITH"));
        EXPECT_EQ(again->destructiveButtonIndex(), 0);
        EXPECT_EQ(again->buttonTitleAtIndex(1), s("E-Mail"));
        EXPECT_EQ(again->buttonTitleAtIndex(2), tr("Cancel"));
        EXPECT_EQ(again->cancelButtonIndex(), 2);
    }
    // Its last button is Cancel: the export screen closes.
    ASSERT_TRUE(pressAlertButton(firstTitle, tr("Cancel")));
    EXPECT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
}

TEST_F(ExportDeliveryFixture, OpenInWithNoApplicationForTheTypeSaysWhichTypeAndLogsIt) {
    // The hook reports no application for any type.
    OpenInService::setApplicationsHook(
        [](const QString&) { return std::vector<OpenInApplication>(); });
    ASSERT_TRUE(exportAndShowSheet({{s("zipCompress"), s("0")}}));
    ASSERT_TRUE(pressAlertButton(title(), tr("OPENWITH")));
    const bool came = alertAppears(tr("Warning"));
    // Cleared before the assertion so a failure cannot leave the hook set for later tests.
    OpenInService::setApplicationsHook({});
    ASSERT_TRUE(came);
    const QString message = UserInput::visibleAlert(tr("Warning"))->message();
    EXPECT_TRUE(message.contains(s("application/pdf"))) << message.toStdString();
    EXPECT_TRUE(logHas(s("SEVERE:Open in: no application opens application/pdf")));
    ASSERT_TRUE(pressAlertButton(tr("Warning"), s("OK")));
    // The warning leaves the export screen presented.
    EXPECT_EQ(root->presentedViewController(), screen);
}

// The cases show leading blanks and a plus sign skipped before the digit, Y and t counting as
// true, and 0, N, f, x and empty text as false.
TEST(ExportDeliveryFlags, StoredFlagReadsAsTrueByItsFirstMeaningfulCharacter) {
    for (const char* yes : {"1", "YES", "true", " 01", "+2", "Y"}) {
        EXPECT_TRUE(ExportDelivery::readsAsTrue(QString::fromLatin1(yes))) << yes;
    }
    for (const char* no : {"0", "", "NO", "false", " 00", "x1"}) {
        EXPECT_FALSE(ExportDelivery::readsAsTrue(QString::fromLatin1(no))) << no;
    }
    // A null QString reads as false, like the empty one.
    EXPECT_FALSE(ExportDelivery::readsAsTrue(QString()));
}
