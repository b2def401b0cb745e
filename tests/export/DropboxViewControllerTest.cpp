/*
 * Tests the Dropbox upload screen against a fake service: linking through an authorisation page
 * whose loopback answer is played here, then uploading either the zip or the export's numbered PDF
 * files one at a time. The fixture builds the application, a window, a root screen and a recording
 * parent, and presents the upload screen over that parent as the delivery sheet does. Tests hold,
 * fail or release single requests on the fake to check the status text, the row checkmarks,
 * cancelling, relinking, what is logged and the screen's closing afterwards. A last test takes the
 * whole route from an export with the zip on through the delivery sheet.
 */
#include "export/DropboxViewController.h"

#include "app/QuorvelApplication.h"
#include "export/TimerDismisser.h"
#include "platform/cloud/DropboxSession.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/Window.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/common/FakeDropboxApi.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/export/ExportScreenFixture.h"
#include "tests/support/LogReader.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace {
// App key for the session linked before the screen opens; it is also the scheme part of that
// session's db- answer URL.
const QString kKey = QStringLiteral("q7tw2kd9ha4pn0x");

// The export screen's part here: it is asked to close later.
class RecordingParent : public ViewController, public TimerDismisser {
public:
    void startDismissTimer(double seconds) override { delays.append(seconds); }
    QList<double> delays;
};

// The browser: opens the loopback answer the authorisation page would send.
QByteArray browserAnswers(const QUrl& authorization, const QByteArray& code) {
    // Plays the browser: reads redirect_uri and state from the authorisation URL, builds the
    // redirect with the given code and the same state, and sends it by hand to the loopback
    // listener.
    const QUrlQuery query(authorization);
    QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    redirect.setQuery(
        QStringLiteral("code=%1&state=%2")
            .arg(QString::fromLatin1(code), query.queryItemValue(QStringLiteral("state"))));
    QTcpSocket socket;
    socket.connectToHost(redirect.host(), static_cast<quint16>(redirect.port()));
    // Waits until the socket either connects or gives up; on a timeout or a refused connection the
    // result is empty, which tells a test that no listener is there.
    if (!waitUntil([&] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        }) ||
        socket.state() != QAbstractSocket::ConnectedState) {
        return {};
    }
    // The request line carries only the path and query; scheme and host are stripped from the
    // encoded URL.
    socket.write("GET " + redirect.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // Reads until the end of the headers or until the listener closes the socket.
    waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    // Only the status line is returned, for example "HTTP/1.1 200 OK".
    return answer.left(answer.indexOf("\r\n"));
}

// The application object with its window, a parent screen and the fake service.
class DropboxScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With animations off, presenting and dismissing finish without waiting for transitions.
        View::setAnimationsEnabled(false);
        api.useForClient();
        // Documents are written into the sandbox's home directory, where the upload screen looks
        // for its files.
        docs = sandbox.home();
        app = std::make_shared<QuorvelApplication>();
        app->setDelegate(app.get());
        // No browser is opened: each URL is recorded and reported as opened, so link() can answer
        // the last one.
        Application::setOpenURLHook([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        parent = std::make_shared<RecordingParent>();
        // The parent is presented without animation; the upload screen is then presented over it.
        root->presentModalViewController(parent, false);
    }
    void TearDown() override {
        // Screens go before the application, and the shared session and hooks are cleared so the
        // next test starts unlinked.
        upload.reset();
        parent.reset();
        root.reset();
        window.reset();
        Application::setOpenURLHook({});
        CloudSession::setNetworkRequestDelegate(nullptr);
        CloudSession::setSharedSession(nullptr);
        app.reset();
        // The condition never holds, so this only lets pending events run for 30 ms before the
        // next test.
        waitUntil([] { return false; }, 30);
    }

    // Each file holds its own name repeated 50 times, so stored bytes can be checked against the
    // name.
    void writeDocs(const QStringList& names) {
        for (const QString& name : names) {
            ASSERT_TRUE(
                FileManager::writeFileAtomically(docs + u'/' + name, name.toUtf8().repeated(50)));
        }
    }

    // Presented as the delivery sheet does it.
    void present(bool zip, const QString& prefix = QStringLiteral("message")) {
        upload = std::make_shared<DropboxViewController>();
        // Registers the screen with the application; the tests show this is cleared once linking
        // succeeds or after cancelling a failed link.
        app->setDbViewController(upload);
        upload->setUploadZIP(zip);
        upload->setFileName(prefix);
        upload->setMyParentViewController(parent);
        parent->presentModalViewController(upload, true);
    }

    ::testing::AssertionResult link() {
        // Answers the last authorisation page with the fake's valid code; it fails if no page was
        // opened or if the listener does not answer 200.
        if (opened.isEmpty()) {
            return ::testing::AssertionFailure() << "no authorisation page was opened";
        }
        const QByteArray status = browserAnswers(opened.last(), FakeDropboxApi::code());
        if (!status.startsWith("HTTP/1.1 200")) {
            return ::testing::AssertionFailure() << "the listener answered " << status.constData();
        }
        return ::testing::AssertionSuccess();
    }

    QString status() const { return upload->reportLabel()->text(); }
    bool waitForStatus(const QString& text, int timeoutMs = 10000) const {
        return waitUntil([&] { return status() == text; }, timeoutMs);
    }
    QList<bool> checkmarks() const {
        // One flag per file, in the order of files(); a row with no cell counts as unmarked.
        QList<bool> marks;
        for (int row = 0; row < upload->files().size(); ++row) {
            auto cell =
                upload->theTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
            marks.append(cell && cell->accessoryType() == TableViewCellAccessoryType::Checkmark);
        }
        return marks;
    }
    bool tapCancel() const {
        return UserInput::tapBarButton(*upload->titleBar()->topItem()->leftBarButtonItem());
    }
    bool uploadIsShown() const { return parent->presentedViewController() == upload; }
    bool relinkOffered() const {
        // Relink is offered only while the right bar button is the screen's relink button.
        auto item = upload->titleBar()->topItem()->rightBarButtonItem();
        return item != nullptr && item == upload->relinkButton();
    }
    bool tapRelink() const {
        return relinkOffered() &&
               UserInput::tapBarButton(*upload->titleBar()->topItem()->rightBarButtonItem());
    }
    QString detail() const {
        // A hidden detail label reads as empty.
        return upload->detailLabel()->isHidden() ? QString() : upload->detailLabel()->text();
    }
    // The whole status shows in its row: nothing cut off or drawn outside it.
    ::testing::AssertionResult statusFitsItsRow() const {
        const Label& label = *upload->reportLabel();
        // Asks for the height the text needs at the label's width; the 0.5 margin absorbs
        // rounding, so any larger need means the text is clipped or spills out.
        const QSizeF size = label.sizeThatFits(QSizeF(label.frame().width(), 0));
        if (size.width() > label.frame().width() + 0.5 ||
            size.height() > label.frame().height() + 0.5) {
            return ::testing::AssertionFailure()
                   << "\"" << label.text().toStdString() << "\" needs " << size.width() << " x "
                   << size.height();
        }
        return ::testing::AssertionSuccess();
    }

    TestSandbox sandbox;
    FakeDropboxApi api;
    QString docs;
    std::shared_ptr<QuorvelApplication> app;
    QList<QUrl> opened;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<RecordingParent> parent;
    std::shared_ptr<DropboxViewController> upload;
};
} // namespace

TEST(DropboxViewController, TakesOnlyTheExportsNumberedPdfFiles) {
    struct Case {
        const char* entry;
        const char* prefix;
        bool taken;
    };
    // Worked cases: "message-12.pdf" is taken with prefix "message"; no digits, a suffix after
    // .pdf, letters, a longer prefix or an empty prefix are all refused.
    const Case cases[] = {
        {"message-0.pdf", "message", true},      {"message-12.pdf", "message", true},
        {"message.zip", "message", false},       {"message-.pdf", "message", false},
        {"message-1.pdf.tmp", "message", false}, {"message-x.pdf", "message", false},
        {"messages-1.pdf", "message", false},    {"Papyrant.log", "Papyrant", false},
        {"preferences.plist", "pref", false},    {"message-1.pdf", "", false},
    };
    for (const Case& c : cases) {
        // Each failure names its entry and prefix.
        EXPECT_EQ(DropboxViewController::isExportPdf(QString::fromLatin1(c.entry),
                                                     QString::fromLatin1(c.prefix)),
                  c.taken)
            << c.entry << " / " << c.prefix;
    }
}

TEST_F(DropboxScreenTest, PdfModeUploadsEachFileInTurnWithStatusesAndCheckmarks) {
    // The prefix is also the beginning of the log file's name: only the PDF files go.
    writeDocs({QStringLiteral("Papyrant-0.pdf"), QStringLiteral("Papyrant-1.pdf"),
               QStringLiteral("Papyrant-2.pdf"), QStringLiteral("Papyrant-notes.txt"),
               QStringLiteral("Papyrant.zip")});
    present(false, QStringLiteral("Papyrant"));
    EXPECT_EQ(status(), QStringLiteral("Authenticating to Dropbox"));
    EXPECT_EQ(upload->titleBar()->topItem()->title(), QStringLiteral("Upload to Dropbox"));
    // Only the three numbered PDFs are taken; the text file and the zip are left out.
    ASSERT_EQ(upload->files().size(), 3);
    EXPECT_TRUE(upload->files().contains(QStringLiteral("Papyrant-0.pdf")));
    EXPECT_FALSE(upload->files().contains(QStringLiteral("Papyrant.log")));

    // The fake holds the first file's upload until released, so the screen can be seen in the
    // middle of it.
    api.holdUploadOf(QStringLiteral("/") + upload->files().at(0));
    ASSERT_TRUE(link());
    ASSERT_TRUE(api.waitUntilHeld());
    // Once linking succeeds, the application no longer holds the screen.
    EXPECT_EQ(app->dbViewController(), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Uploading 1 of 3"));
    EXPECT_EQ(checkmarks(), (QList<bool>{false, false, false}));

    // The next file is held before the current one is released, so each step stops at a known
    // point.
    api.holdUploadOf(QStringLiteral("/") + upload->files().at(1));
    api.release();
    ASSERT_TRUE(api.waitUntilHeld());
    ASSERT_TRUE(waitForStatus(QStringLiteral("Uploaded 1 of 3")));
    EXPECT_EQ(checkmarks(), (QList<bool>{true, false, false}));
    auto firstRow = upload->theTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
    // The finished row's progress view, tag 1, is full.
    EXPECT_FLOAT_EQ(dynamic_cast<ProgressView*>(firstRow->viewWithTag(1))->progress(), 1.0f);

    api.holdUploadOf(QStringLiteral("/") + upload->files().at(2));
    api.release();
    ASSERT_TRUE(api.waitUntilHeld());
    ASSERT_TRUE(waitForStatus(QStringLiteral("Uploaded 2 of 3")));
    EXPECT_EQ(checkmarks(), (QList<bool>{true, true, false}));
    api.release();

    ASSERT_TRUE(waitForStatus(QStringLiteral("All done")));
    EXPECT_EQ(checkmarks(), (QList<bool>{true, true, true}));
    // All done asks the parent once, for a 3-second delay.
    EXPECT_EQ(parent->delays, QList<double>{3.0});
    for (const QString& name : upload->files()) {
        EXPECT_EQ(api.stored(QStringLiteral("/") + name), name.toUtf8().repeated(50))
            << name.toStdString();
    }
    // Exactly three files reach the service.
    EXPECT_EQ(api.storedPaths().size(), 3);
    // The screen closes itself two seconds later and unlinks.
    ASSERT_TRUE(waitUntil([&] { return !uploadIsShown(); }, 5000));
    // After closing, the token is revoked and the shared session is no longer linked.
    EXPECT_TRUE(api.waitForCall(QStringLiteral("/2/auth/token/revoke")));
    EXPECT_FALSE(CloudSession::sharedSession()->isLinked());
    // No requests are left running once the screen is gone.
    EXPECT_TRUE(waitUntil([] { return QuorvelApplication::outstandingRequests() == 0; }));
}

TEST_F(DropboxScreenTest, CancelDuringTheSecondFileLetsItFinishThenStops) {
    writeDocs({QStringLiteral("message-0.pdf"), QStringLiteral("message-1.pdf"),
               QStringLiteral("message-2.pdf")});
    present(false);
    // The second file is held, so the cancel comes while it is under way.
    const QString second = QStringLiteral("/") + upload->files().at(1);
    api.holdUploadOf(second);
    ASSERT_TRUE(link());
    ASSERT_TRUE(api.waitUntilHeld());

    // The first cancel does not close the screen; it waits for the current file.
    ASSERT_TRUE(tapCancel());
    EXPECT_TRUE(uploadIsShown());
    api.release();
    // The held file finishes and gets its checkmark, the third never starts, and no close is asked
    // for.
    ASSERT_TRUE(waitForStatus(QStringLiteral("Interrupted from the user")));
    EXPECT_EQ(checkmarks(), (QList<bool>{true, true, false}));
    EXPECT_EQ(api.storedPaths().size(), 2);
    EXPECT_TRUE(api.storedPaths().contains(second));
    EXPECT_TRUE(parent->delays.isEmpty());
    // The screen stays for at least 100 ms after the interruption; only a second cancel closes it.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(uploadIsShown());

    ASSERT_TRUE(tapCancel());
    EXPECT_FALSE(uploadIsShown());
    // Closing by hand still revokes the token, and nothing more is stored.
    EXPECT_TRUE(api.waitForCall(QStringLiteral("/2/auth/token/revoke")));
    EXPECT_EQ(api.storedPaths().size(), 2);
}

TEST_F(DropboxScreenTest, AFailureOnTheSecondFileStopsTheSequenceAndKeepsTheScreen) {
    writeDocs({QStringLiteral("message-0.pdf"), QStringLiteral("message-1.pdf"),
               QStringLiteral("message-2.pdf")});
    present(false);
    // A 409 for the second file, with the error summary the log is checked for.
    api.failUploadOf(
        QStringLiteral("/") + upload->files().at(1), 409,
        "{\"error_summary\": \"path/insufficient_space/\", \"error\": {\".tag\": \"path\"}}");
    ASSERT_TRUE(link());
    ASSERT_TRUE(waitForStatus(QStringLiteral("There was an error uploading, please retry.")));
    EXPECT_TRUE(statusFitsItsRow());
    EXPECT_FALSE(relinkOffered()); // the link still holds: a new one would not help
    EXPECT_EQ(checkmarks(), (QList<bool>{true, false, false}));
    // Only the first file is stored, uploading has stopped and no close is asked for.
    EXPECT_EQ(api.storedPaths().size(), 1);
    EXPECT_TRUE(upload->isUploading() == false);
    EXPECT_TRUE(parent->delays.isEmpty());
    // The service's error summary is logged, but the access token never is.
    EXPECT_TRUE(logText().contains("SEVERE:The service answered 409: path/insufficient_space/"));
    EXPECT_FALSE(logText().contains(FakeDropboxApi::token()));

    ASSERT_TRUE(tapCancel());
    EXPECT_FALSE(uploadIsShown());
}

TEST_F(DropboxScreenTest, ASessionStillLinkedStartsAtOnceWithoutAskingToLink) {
    writeDocs({QStringLiteral("message.zip")});
    // An earlier session is linked by its own db- answer URL before the screen opens.
    auto earlier = std::make_shared<DropboxSession>(kKey, QStringLiteral("r8cu5fz2mb6sw3e"),
                                                    DropboxSession::kRootAppFolder);
    CloudSession::setSharedSession(earlier);
    earlier->link();
    // The answer must carry the state sent in that session's authorisation URL.
    const QString state = QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state"));
    ASSERT_TRUE(earlier->handleOpenURL(
        QUrl(QStringLiteral("db-%1://oauth2/token?code=%2&state=%3")
                 .arg(kKey, QString::fromLatin1(FakeDropboxApi::code()), state))));
    ASSERT_TRUE(waitUntil([&] { return earlier->isLinked(); }));
    // Cleared so the next check sees only what the screen itself opens.
    opened.clear();

    present(true);
    // With the session already linked, no page is opened and the zip upload starts at once.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(upload->files(), QStringList{QStringLiteral("message.zip")});
    EXPECT_EQ(status(), QStringLiteral("Uploading the zip file"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("All done")));
    EXPECT_EQ(api.stored(QStringLiteral("/message.zip")), QByteArray("message.zip").repeated(50));
    // The screen closes itself; nothing of it is left behind.
    EXPECT_TRUE(waitUntil([&] { return !uploadIsShown(); }, 5000));
}

TEST_F(DropboxScreenTest, CancelBeforeTheLinkClosesAtOnceAndTheAnswerIsNoLongerTaken) {
    writeDocs({QStringLiteral("message.zip")});
    present(true);
    // Exactly one authorisation page is opened when the screen appears.
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(tapCancel());
    EXPECT_FALSE(uploadIsShown());
    // After cancelling, the loopback listener is gone: the browser's answer gets no connection,
    // and the service hears nothing.
    EXPECT_TRUE(browserAnswers(opened.last(), FakeDropboxApi::code()).isEmpty());
    EXPECT_FALSE(CloudSession::sharedSession()->isLinked());
    EXPECT_TRUE(api.calls().isEmpty());
}

TEST_F(DropboxScreenTest, ALinkThatCannotStartSaysWhyAndOffersRelink) {
    writeDocs({QStringLiteral("message.zip")});
    // The answer's port is taken by another program.
    QTcpServer squatter;
    // Port 0 lets the system choose a free port, which the screen is then told to use for its
    // answer, so that port is already taken.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    PlatformSettings::setOverride(QStringLiteral("dropbox/redirectPort"), squatter.serverPort());
    present(true);
    // The status says linking could not start, the detail names the port, and no page is opened.
    EXPECT_EQ(status(), QStringLiteral("Could not start linking to Dropbox"));
    EXPECT_TRUE(detail().contains(QString::number(squatter.serverPort())))
        << detail().toStdString();
    EXPECT_TRUE(relinkOffered());
    EXPECT_TRUE(opened.isEmpty());

    // Once the port is free, Relink links and the upload follows.
    squatter.close();
    // Relink goes back to authenticating and hides both the relink button and the detail.
    ASSERT_TRUE(tapRelink());
    EXPECT_EQ(status(), QStringLiteral("Authenticating to Dropbox"));
    EXPECT_FALSE(relinkOffered());
    EXPECT_TRUE(upload->detailLabel()->isHidden());
    ASSERT_TRUE(link());
    ASSERT_TRUE(waitForStatus(QStringLiteral("All done")));
    // The screen closes itself; nothing of it is left behind.
    EXPECT_TRUE(waitUntil([&] { return !uploadIsShown(); }, 5000));
}

TEST_F(DropboxScreenTest, WithoutABrowserTheAddressIsShownToOpenByHandAndTheLinkStillWorks) {
    writeDocs({QStringLiteral("message.zip")});
    // The hook reports that the URL could not be opened, as when no browser is available.
    Application::setOpenURLHook([this](const QUrl& url) {
        opened.append(url);
        return false;
    });
    present(true);
    EXPECT_EQ(status(), QStringLiteral("The browser could not be opened"));
    EXPECT_TRUE(statusFitsItsRow());
    EXPECT_FALSE(detail().isEmpty());
    ASSERT_EQ(opened.size(), 1);
    // The address is shown in a read-only field and matches the URL the screen tried to open.
    const TextField& field = *upload->linkField();
    EXPECT_FALSE(field.isHidden());
    EXPECT_FALSE(field.isEditable());
    EXPECT_EQ(QUrl(field.text()), opened.last());
    // The table starts at or below the field's bottom, so the field does not cover it.
    EXPECT_GE(upload->theTableView()->frame().top(), field.frame().bottom());

    // The user copies the address into a browser; the answer still comes back.
    ASSERT_TRUE(
        browserAnswers(QUrl(field.text()), FakeDropboxApi::code()).startsWith("HTTP/1.1 200"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("All done")));
    // The field is hidden again once the upload is done.
    EXPECT_TRUE(field.isHidden());
    EXPECT_EQ(api.stored(QStringLiteral("/message.zip")), QByteArray("message.zip").repeated(50));
    // The screen closes itself; nothing of it is left behind.
    EXPECT_TRUE(waitUntil([&] { return !uploadIsShown(); }, 5000));
}

TEST_F(DropboxScreenTest, LinkFailuresAreShownAndLeaveTheScreenUsable) {
    struct Case {
        const char* name;
        std::function<void()> arrange;      // before the screen opens
        std::function<QByteArray()> answer; // the browser's part; the listener's status line
        const char* shown;                  // part of the explanation
    };
    // Builds a browser answer with a chosen query, where %1 stands for the authorisation state;
    // "other%1" sends a state that does not match.
    const auto answerWith = [this](const QString& query) {
        return [this, query] {
            const QUrlQuery authorization(opened.last());
            QUrl redirect(
                authorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            redirect.setQuery(query.arg(authorization.queryItemValue(QStringLiteral("state"))));
            return browserGet(redirect);
        };
    };
    const auto rightCode = [this] {
        return browserAnswers(opened.last(), FakeDropboxApi::code());
    };
    // Cases: a code the service rejects, a refusal in the browser, an answer to another link, an
    // empty CA file, an address nothing listens on, and a one-second timeout whose answer never
    // reaches the listener.
    const QList<Case> cases = {
        {"code rejected",
         {},
         [this] { return browserAnswers(opened.last(), "stale-code"); },
         "code doesn't exist"},
        {"refused in the browser",
         {},
         answerWith(QStringLiteral("error=access_denied&state=%1")),
         "not allowed"},
        {"answer to another link",
         {},
         answerWith(QStringLiteral("code=fake-code-123&state=other%1")),
         "another link request"},
        {"certificate not trusted",
         [] { PlatformSettings::setOverride(QStringLiteral("dropbox/caFile"), QString()); },
         rightCode, "certificate is not trusted"},
        {"service unreachable",
         [] {
             PlatformSettings::setOverride(QStringLiteral("dropbox/apiBase"),
                                           QStringLiteral("https://127.0.0.1:1"));
         },
         rightCode, "could not be reached"},
        {"no answer in time",
         [] { PlatformSettings::setOverride(QStringLiteral("dropbox/linkTimeout"), 1); },
         [] { return QByteArray("HTTP/1.1 200"); }, "within 1 second"},
    };
    writeDocs({QStringLiteral("message.zip")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the fake in use and a 300-second link timeout, before its own
        // arrangement can change either.
        api.useForClient();
        PlatformSettings::setOverride(QStringLiteral("dropbox/linkTimeout"), 300);
        if (c.arrange) {
            c.arrange();
        }
        opened.clear();
        present(true);
        ASSERT_EQ(opened.size(), 1);
        // The answer's result is only checked for being non-empty; the timeout case returns a
        // status line without contacting the listener.
        EXPECT_FALSE(c.answer().isEmpty());
        // Up to 15 seconds, so both the one-second timeout and the unreachable address have time
        // to fail.
        ASSERT_TRUE(waitForStatus(QStringLiteral("Linking to Dropbox failed"), 15000))
            << status().toStdString();
        EXPECT_TRUE(detail().contains(QString::fromUtf8(c.shown))) << detail().toStdString();
        EXPECT_TRUE(statusFitsItsRow());
        EXPECT_TRUE(relinkOffered());
        EXPECT_FALSE(CloudSession::sharedSession()->isLinked());
        // Every failure logs the same critical line, is offered a relink, and leaves the session
        // unlinked.
        EXPECT_TRUE(logText().contains("CRITICAL:Cannot link dropbox"));
        ASSERT_TRUE(tapCancel());
        EXPECT_FALSE(uploadIsShown());
        // Cancelling after a failed link also clears the application's hold on the screen.
        EXPECT_EQ(app->dbViewController(), nullptr);
    }
    EXPECT_TRUE(api.storedPaths().isEmpty());
}

TEST_F(DropboxScreenTest, RelinkAfterAFailedLinkLinksAndUploads) {
    writeDocs({QStringLiteral("message.zip")});
    present(true);
    // The listener accepts the answer, but the service rejects the stale code, so the link fails.
    ASSERT_TRUE(browserAnswers(opened.last(), "stale-code").startsWith("HTTP/1.1 200"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Linking to Dropbox failed")));
    ASSERT_TRUE(tapRelink());
    // Relink opens a second authorisation page, which is then answered with the valid code.
    ASSERT_EQ(opened.size(), 2);
    ASSERT_TRUE(link());
    ASSERT_TRUE(waitForStatus(QStringLiteral("All done")));
    EXPECT_EQ(api.storedPaths(), QStringList{QStringLiteral("/message.zip")});
    // The screen closes itself; nothing of it is left behind.
    EXPECT_TRUE(waitUntil([&] { return !uploadIsShown(); }, 5000));
}

TEST_F(DropboxScreenTest, CancelWhileTheTokenIsExchangedClosesAtOnceAndUploadsNothing) {
    writeDocs({QStringLiteral("message.zip")});
    present(true);
    // The fake holds the token exchange, so the screen can be cancelled while linking is under
    // way.
    api.holdUploadOf(QStringLiteral("/oauth2/token"));
    ASSERT_TRUE(link());
    ASSERT_TRUE(api.waitUntilHeld());
    // The interface answers while the service keeps the token back.
    EXPECT_TRUE(CloudSession::sharedSession()->isLinking());
    ASSERT_TRUE(tapCancel());
    EXPECT_FALSE(uploadIsShown());
    api.release();
    // After the held answer is released, 1.5 seconds pass and still nothing is linked, uploaded or
    // logged as linked.
    waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(CloudSession::sharedSession()->isLinked());
    EXPECT_FALSE(api.callPaths().contains(QStringLiteral("/2/files/upload")));
    EXPECT_TRUE(api.storedPaths().isEmpty());
    EXPECT_FALSE(logText().contains("App linked successfully!"));
}

TEST_F(DropboxScreenTest, RelinkAfterARejectedTokenGoesOnWithTheFilesNotYetUploaded) {
    writeDocs({QStringLiteral("message-0.pdf"), QStringLiteral("message-1.pdf"),
               QStringLiteral("message-2.pdf")});
    present(false);
    const QStringList files = upload->files();
    // A 401 with an expired-token summary for the second file; the last argument's meaning lies
    // inside the fake.
    api.failUploadOf(QStringLiteral("/") + files.at(1), 401,
                     "{\"error_summary\": \"expired_access_token/\", \"error\": {\".tag\": "
                     "\"expired_access_token\"}}",
                     true);
    ASSERT_TRUE(link());
    ASSERT_TRUE(waitForStatus(QStringLiteral("There was an error uploading, please retry.")));
    EXPECT_TRUE(relinkOffered());
    EXPECT_FALSE(detail().isEmpty());
    // After this failure the application still holds the screen, and the detail label is shown.
    EXPECT_EQ(app->dbViewController(), upload);

    ASSERT_TRUE(
        pressAlertButton(QStringLiteral("Dropbox Session Ended"), QStringLiteral("Relink")));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    ASSERT_TRUE(link());
    ASSERT_TRUE(waitForStatus(QStringLiteral("All done")));
    EXPECT_EQ(checkmarks(), (QList<bool>{true, true, true}));
    QStringList stored = api.storedPaths();
    stored.sort();
    EXPECT_EQ(stored,
              (QStringList{QStringLiteral("/message-0.pdf"), QStringLiteral("/message-1.pdf"),
                           QStringLiteral("/message-2.pdf")}));
    // The first file went up once only.
    EXPECT_EQ(api.callPaths().count(QStringLiteral("/2/files/upload")), 4);
    // The screen closes itself; nothing of it is left behind.
    EXPECT_TRUE(waitUntil([&] { return !uploadIsShown(); }, 5000));
}

TEST_F(DropboxScreenTest, NothingToUploadSaysSoAndAsksForNoLink) {
    writeDocs({QStringLiteral("message.log")});
    present(false);
    // Neither the log file nor anything else matches, so the list is empty and no page is opened.
    EXPECT_TRUE(upload->files().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("There is nothing to upload"));
    EXPECT_TRUE(opened.isEmpty());
    // Starting by hand with nothing to send does not start uploading.
    upload->startUploading();
    EXPECT_FALSE(upload->isUploading());
    ASSERT_TRUE(tapCancel());
    EXPECT_FALSE(uploadIsShown());
    EXPECT_TRUE(api.calls().isEmpty());
}

TEST_F(DropboxScreenTest, AnAppKeyWithOtherCharactersIsReportedAndTheScreenStaysUsable) {
    // The key has a character the screen refuses.
    PlatformSettings::setOverride(QStringLiteral("dropbox/appKey"),
                                  QStringLiteral("q7tw2kd9-a4pn0x"));
    writeDocs({QStringLiteral("message.zip")});
    present(true);
    ASSERT_TRUE(alertAppears(QStringLiteral("Error Configuring Session")));
    AlertView* alert = UserInput::visibleAlert(QStringLiteral("Error Configuring Session"));
    EXPECT_TRUE(alert->message().contains(QStringLiteral("application key")));
    // The alert's message is also written to the log, the shared session is still a
    // DropboxSession, and the screen can still be cancelled.
    EXPECT_TRUE(logText().contains(alert->message().toLatin1()));
    EXPECT_NE(std::dynamic_pointer_cast<DropboxSession>(CloudSession::sharedSession()), nullptr);
    ASSERT_TRUE(
        pressAlertButton(QStringLiteral("Error Configuring Session"), QStringLiteral("OK")));
    ASSERT_TRUE(tapCancel());
    EXPECT_FALSE(uploadIsShown());
}

// The whole road: an export with the zip on, "Dropbox" in the delivery sheet, the link in the
// browser, the upload, and both screens closing.
class DropboxDeliveryTest : public ExportScreenFixture {};

TEST_F(DropboxDeliveryTest, TheSheetsDropboxChoiceUploadsTheZipAndClosesBothScreens) {
    FakeDropboxApi api;
    api.useForClient();
    // The device's settings turn the zip on, so the export produces the single zip.
    useDevice(QStringLiteral("6.1"), QStringLiteral("sms6.sql"),
              {{QStringLiteral("zipCompress"), QStringLiteral("1")}});
    present(QList<QStringList>{{QStringLiteral("1")}}, QList<QStringList>{});
    auto app = std::make_shared<QuorvelApplication>();
    app->setDelegate(app.get());
    QList<QUrl> opened;
    Application::setOpenURLHook([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    ASSERT_TRUE(screen->zipCompressSwitch()->isOn());
    ASSERT_TRUE(generate());
    // Choosing Dropbox in the delivery sheet presents the upload screen over the export screen.
    ASSERT_TRUE(
        pressAlertButton(sheetTitle(screen->exportedMessages()), QStringLiteral("Dropbox")));

    std::shared_ptr<DropboxViewController> upload;
    // Polls until the export screen presents an upload screen, then keeps a pointer to it.
    ASSERT_TRUE(waitUntil([&] {
        upload =
            std::dynamic_pointer_cast<DropboxViewController>(screen->presentedViewController());
        return upload != nullptr;
    }));
    EXPECT_EQ(app->dbViewController(), upload);
    EXPECT_TRUE(upload->uploadZIP());
    EXPECT_EQ(upload->fileName(), QStringLiteral("message"));
    EXPECT_EQ(upload->files(), QStringList{QStringLiteral("message.zip")});
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(browserAnswers(opened.last(), FakeDropboxApi::code()).startsWith("HTTP/1.1 200"));
    ASSERT_TRUE(waitUntil(
        [&] { return upload->reportLabel()->text() == QStringLiteral("All done"); }, 20000));
    EXPECT_EQ(api.stored(QStringLiteral("/message.zip")),
              FileManager::readFile(zip()).value_or("?"));

    // The upload screen and then the export screen both close, and the token is revoked.
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }, 5000));
    EXPECT_TRUE(api.waitForCall(QStringLiteral("/2/auth/token/revoke")));
    // Clears the hook and the session, as DropboxScreenTest's TearDown does.
    Application::setOpenURLHook({});
    CloudSession::setNetworkRequestDelegate(nullptr);
    CloudSession::setSharedSession(nullptr);
}
