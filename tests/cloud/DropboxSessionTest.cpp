/*
 * Tests the Dropbox session's link flow against FakeDropboxApi. link opens an authorize page with
 * an S256 code challenge and a loopback redirect, and the test plays the browser against that
 * listener. The listener passes a correct answer on as a db-<key> URL, which comes back through
 * handleOpenURL. The fixture points the client at the fake, makes one session and shares it, and
 * its CloudTestApplication records what was opened and handled. Later cases check which answers a
 * session claims or refuses, that unlink revokes the token while a new session with the same key
 * sees the live link, and that non-https addresses are never contacted.
 */
#include "platform/cloud/DropboxSession.h"

#include "platform/cloud/CloudSessionDelegate.h"
#include "platform/foundation/PlatformSettings.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/common/FakeDropboxApi.h"

#include <QCryptographicHash>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {
const QString kKey = QStringLiteral("q7tw2kd9ha4pn0x");

class DropboxSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        api.useForClient();
        session = std::make_shared<DropboxSession>(kKey, QStringLiteral("r8cu5fz2mb6sw3e"),
                                                   DropboxSession::kRootAppFolder);
        CloudSession::setSharedSession(session);
    }

    // The query of the last authorize page opened, or an empty query before any link has started.
    QUrlQuery authorization() const {
        return QUrlQuery(app.opened.isEmpty() ? QUrl() : app.opened.last());
    }
    // The loopback redirect named by the page, with the given query put in place; the test sends
    // it as the browser would after sign-in.
    QUrl redirectWith(const QString& query) const {
        QUrl url(
            authorization().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        url.setQuery(query);
        return url;
    }
    // The state the session waits for in its latest link request.
    QString state() const { return authorization().queryItemValue(QStringLiteral("state")); }

    // Members are destroyed in reverse order, so the session is released before the application
    // clears the shared session and before the fake stops serving.
    TestSandbox sandbox;
    FakeDropboxApi api;
    CloudTestApplication app;
    std::shared_ptr<DropboxSession> session;
};
} // namespace

TEST_F(DropboxSessionTest, LinkRunsTheCodeFlowThroughTheLoopbackListenerAndTheUrlScheme) {
    session->link();
    ASSERT_EQ(app.opened.size(), 1);
    const QUrl page = app.opened.at(0);
    const QUrlQuery query = authorization();
    EXPECT_EQ(page.toString(QUrl::RemoveQuery),
              api.baseUrl() + QStringLiteral("/oauth2/authorize"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), kKey);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
              QStringLiteral("S256"));
    const QUrl redirect = redirectWith(QString());
    EXPECT_EQ(redirect.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    // A state of at least 16 characters is sent, and the link is not complete until an answer
    // arrives.
    EXPECT_GE(state().size(), 16);
    EXPECT_FALSE(session->isLinked());

    // Other requests are turned away and the listener keeps waiting; an answer for another
    // link request is turned away too and ends this one, which says why.
    QUrl otherPath = redirectWith(QStringLiteral("code=%1&state=%2")
                                      .arg(QString::fromLatin1(FakeDropboxApi::code()), state()));
    // Same code and state but a different path, which the listener answers with 404 and otherwise
    // ignores.
    otherPath.setPath(QStringLiteral("/favicon.ico"));
    EXPECT_TRUE(browserGet(otherPath).startsWith("HTTP/1.1 404"));
    // A wrong state gets 400 and ends the pending link, after which the listener accepts no more
    // connections.
    EXPECT_TRUE(browserGet(redirectWith(QStringLiteral("code=%1&state=forged")
                                            .arg(QString::fromLatin1(FakeDropboxApi::code()))))
                    .startsWith("HTTP/1.1 400"));
    // Neither rejected request reached the application's URL handling.
    EXPECT_TRUE(app.handled.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !session->linkFailure().isEmpty(); }));
    EXPECT_TRUE(session->linkFailure().contains(QStringLiteral("another link request")));
    const QUrl ended = redirectWith(QString());
    EXPECT_TRUE(browserGet(ended).isEmpty());

    // A new link after the failure clears linkFailure and opens a second authorize page with a new
    // state.
    ASSERT_TRUE(session->link());
    ASSERT_EQ(app.opened.size(), 2);
    EXPECT_TRUE(session->linkFailure().isEmpty());

    const QByteArray answer =
        browserGet(redirectWith(QStringLiteral("code=%1&state=%2")
                                    .arg(QString::fromLatin1(FakeDropboxApi::code()), state())));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.constData();
    // The listener hands the correct answer to the application as a db-<key> URL, and the shared
    // session then completes the exchange.
    ASSERT_TRUE(waitUntil([&] { return !app.handled.isEmpty(); }));
    EXPECT_EQ(app.handled.at(0).scheme(), QStringLiteral("db-") + kKey);
    ASSERT_TRUE(waitUntil([&] { return session->isLinked(); }));
    EXPECT_FALSE(session->isLinking());
    EXPECT_EQ(session->accessToken().toLatin1(), FakeDropboxApi::token());

    // The exchange proved the verifier behind the challenge the browser saw.
    const auto calls = api.calls();
    ASSERT_EQ(calls.size(), 1);
    const QUrlQuery form(QString::fromLatin1(calls.at(0).form));
    const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
    // The SHA-256 of the verifier, in base64url without padding, must equal the challenge the
    // browser was sent.
    EXPECT_EQ(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
              authorization().queryItemValue(QStringLiteral("code_challenge")).toLatin1());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              redirectWith(QString()).toString());
    // The exchange carries no client secret: the second constructor argument appears nowhere in
    // the form.
    EXPECT_FALSE(QString::fromLatin1(calls.at(0).form).contains(QStringLiteral("r8cu5fz2mb6sw3e")));

    // One answer only: the listener is gone and the spent state links nothing again.
    EXPECT_TRUE(browserGet(redirectWith(QString())).isEmpty());
    // The whole flow started one network request, and every request started has also stopped.
    EXPECT_EQ(app.started, 1);
    EXPECT_EQ(app.outstanding, 0);
}

TEST_F(DropboxSessionTest, AnswersThatDoNotCompleteTheLinkLeaveItUnlinked) {
    struct Case {
        const char* name;
        QString url; // %1: the pending state
        // Whether handleOpenURL should claim the URL as an answer to this session's link.
        bool own;
    };
    const QList<Case> cases = {
        {"another scheme",
         QStringLiteral("db-otherkey00000://oauth2/token?code=fake-code-123&state=%1"), false},
        {"another path",
         QStringLiteral("db-q7tw2kd9ha4pn0x://oauth2/other?code=fake-code-123&state=%1"), false},
        {"forged state",
         QStringLiteral("db-q7tw2kd9ha4pn0x://oauth2/token?code=fake-code-123&state=x%1"), true},
        {"refused by the user",
         QStringLiteral("db-q7tw2kd9ha4pn0x://oauth2/token?error=access_denied&state=%1"), true},
        {"code the service rejects",
         QStringLiteral("db-q7tw2kd9ha4pn0x://oauth2/token?code=wrong&state=%1"), true},
    };
    for (const Case& c : cases) {
        // Each case starts a fresh link and reads its pending state from the page just opened.
        session->link();
        const QString pending =
            QUrlQuery(app.opened.last()).queryItemValue(QStringLiteral("state"));
        // The pending state replaces %1; the forged case puts an x in front so it no longer
        // matches.
        EXPECT_EQ(session->handleOpenURL(QUrl(c.url.arg(pending))), c.own) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !session->isLinking(); })) << c.name;
        EXPECT_FALSE(session->isLinked()) << c.name;
        // The session's own answers end the link and say why; others leave it waiting.
        EXPECT_EQ(session->linkFailure().isEmpty(), !c.own) << c.name;
    }
    // Without a pending link even the right code links nothing.
    session->unlinkAll();
    // With no link pending the URL is still claimed as the session's own, yet an empty state
    // matches nothing and nothing is linked.
    EXPECT_TRUE(session->handleOpenURL(
        QUrl(QStringLiteral("db-q7tw2kd9ha4pn0x://oauth2/token?code=fake-code-123&state="))));
    EXPECT_FALSE(session->isLinked());
}

TEST_F(DropboxSessionTest, UnlinkRevokesTheTokenAndANewSessionTakesOverALiveLink) {
    session->link();
    ASSERT_TRUE(session->handleOpenURL(
        QUrl(QStringLiteral("db-%1://oauth2/token?code=%2&state=%3")
                 .arg(kKey, QString::fromLatin1(FakeDropboxApi::code()), state()))));
    ASSERT_TRUE(waitUntil([&] { return session->isLinked(); }));

    // A second session with the same key reports linked at once, while one with a different key
    // does not.
    auto next = std::make_shared<DropboxSession>(kKey, QStringLiteral("r8cu5fz2mb6sw3e"),
                                                 DropboxSession::kRootAppFolder);
    EXPECT_TRUE(next->isLinked());
    auto otherApp = std::make_shared<DropboxSession>(QStringLiteral("aaaaaaaaaaaaaaa"),
                                                     QStringLiteral("r8cu5fz2mb6sw3e"),
                                                     DropboxSession::kRootAppFolder);
    EXPECT_FALSE(otherApp->isLinked());

    // next is shared before unlinking; unlinkAll reports unlinked at once, and the revoke call may
    // come later, hence the wait for it and for its bearer header.
    CloudSession::setSharedSession(next);
    next->unlinkAll();
    EXPECT_FALSE(next->isLinked());
    ASSERT_TRUE(api.waitForCall(QStringLiteral("/2/auth/token/revoke")));
    EXPECT_EQ(api.calls().last().authorization, "Bearer " + FakeDropboxApi::token());
    EXPECT_TRUE(waitUntil([&] { return app.outstanding == 0; }));
}

TEST_F(DropboxSessionTest, AddressesThatAreNotHttpsAreNeverContacted) {
    // Both bases point at plain http; with an http authorize base, link opens no page at all.
    PlatformSettings::setOverride(
        QStringLiteral("dropbox/apiBase"),
        QString(api.baseUrl()).replace(QStringLiteral("https:"), QStringLiteral("http:")));
    PlatformSettings::setOverride(QStringLiteral("dropbox/authorizeBase"),
                                  QStringLiteral("http://www.example.com"));
    auto plain = std::make_shared<DropboxSession>(kKey, QStringLiteral("r8cu5fz2mb6sw3e"),
                                                  DropboxSession::kRootAppFolder);
    CloudSession::setSharedSession(plain);
    plain->link();
    EXPECT_TRUE(app.opened.isEmpty());

    // Even an answer with the right state is not exchanged over plain http.
    PlatformSettings::setOverride(QStringLiteral("dropbox/authorizeBase"), api.baseUrl());
    // Only the API base stays on http here, so the page opens and the answer is claimed, yet the
    // code is never exchanged and the fake sees no call.
    auto mixed = std::make_shared<DropboxSession>(kKey, QStringLiteral("r8cu5fz2mb6sw3e"),
                                                  DropboxSession::kRootAppFolder);
    CloudSession::setSharedSession(mixed);
    mixed->link();
    ASSERT_EQ(app.opened.size(), 1);
    EXPECT_TRUE(mixed->handleOpenURL(
        QUrl(QStringLiteral("db-%1://oauth2/token?code=%2&state=%3")
                 .arg(kKey, QString::fromLatin1(FakeDropboxApi::code()), state()))));
    ASSERT_TRUE(waitUntil([&] { return !mixed->isLinking(); }));
    EXPECT_FALSE(mixed->isLinked());
    EXPECT_TRUE(api.calls().isEmpty());
}
