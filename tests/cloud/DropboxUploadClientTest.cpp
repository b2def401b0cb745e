/*
 * Tests DropboxUploadClient against FakeDropboxApi using a session that each fixture links for
 * real. SetUp calls link, feeds handleOpenURL an answer carrying the fake's code and the pending
 * state, and waits until the session is linked before making the client. RecordingUploadDelegate
 * collects finish, failure and progress callbacks, and waitForEnd waits for the first finish or
 * failure. The cases cover a one-request upload, a chunked upload of a sparse 200 MiB file with a
 * bounded memory peak, failures carrying the service's reason, a refused token that unlinks the
 * session, and a client destroyed while its answer is pending.
 */
#include "platform/cloud/CloudSessionDelegate.h"
#include "platform/cloud/DropboxSession.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/common/FakeDropboxApi.h"
#include "tests/common/PeakMemory.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {
const QString kKey = QStringLiteral("q7tw2kd9ha4pn0x");

// Hashes the file by reading it into the hash; the result is empty if the file cannot be opened or
// read.
QByteArray sha256OfFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return {};
    }
    return hash.result();
}

class SessionDelegate : public CloudSessionDelegate {
public:
    // Counts the authorization failures the session reports, which a refused token is expected to
    // cause once.
    void sessionDidReceiveAuthorizationFailure(CloudSession*, const QString&) override {
        ++failures;
    }
    int failures = 0;
};

class DropboxUploadClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        api.useForClient();
        session = std::make_shared<DropboxSession>(kKey, QStringLiteral("r8cu5fz2mb6sw3e"),
                                                   DropboxSession::kRootAppFolder);
        CloudSession::setSharedSession(session);
        session->setDelegate(&sessionDelegate);
        session->link();
        // The state from the first authorize page opened; value(0) gives an empty URL if no page
        // was opened.
        const QString state =
            QUrlQuery(app.opened.value(0)).queryItemValue(QStringLiteral("state"));
        ASSERT_TRUE(session->handleOpenURL(
            QUrl(QStringLiteral("db-%1://oauth2/token?code=%2&state=%3")
                     .arg(kKey, QString::fromLatin1(FakeDropboxApi::code()), state))));
        ASSERT_TRUE(waitUntil([&] { return session->isLinked(); }));
        client = std::make_unique<DropboxUploadClient>(session);
        client->setDelegate(&recorder);
    }

    // Writes content under the sandbox root and returns the path; a failed open is flagged as a
    // test failure, but the path is still returned.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = sandbox.root() + QStringLiteral("/") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // True once the recorder has seen a finish or a failure; the default of 20 s suits small
    // files, and the chunked case passes 120 s.
    bool waitForEnd(int timeoutMs = 20000) {
        return waitUntil([&] { return recorder.ended(); }, timeoutMs);
    }

    // Declared so that the client is destroyed first, before the recorder it reports to and the
    // session it uses.
    TestSandbox sandbox;
    FakeDropboxApi api;
    CloudTestApplication app;
    SessionDelegate sessionDelegate;
    std::shared_ptr<DropboxSession> session;
    RecordingUploadDelegate recorder;
    std::unique_ptr<DropboxUploadClient> client;
};
} // namespace

TEST_F(DropboxUploadClientTest, UploadsAFileAsANewFileWithProgressThenOneFinish) {
    QByteArray content;
    // 300000 bytes in a repeating byte pattern, far below the chunking threshold, so one upload
    // request carries it all.
    for (int i = 0; i < 300000; ++i) {
        content.append(static_cast<char>(i * 7));
    }
    const QString local = writeFile(QStringLiteral("message-0.pdf"), content);
    // A non-ASCII name checks that the destination is kept exactly as given under the root folder.
    client->uploadFile(QStringLiteral("Renée-0.pdf"), QStringLiteral("/"), QString(), local);
    EXPECT_TRUE(client->isUploading());
    ASSERT_TRUE(waitForEnd());
    // A further 50 ms wait, so that a second callback after the end would be caught.
    waitUntil([] { return false; }, 50); // nothing may follow the end

    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("done /Renée-0.pdf")});
    ASSERT_FALSE(recorder.progresses.isEmpty());
    EXPECT_FLOAT_EQ(recorder.progresses.last(), 1.0f);
    // Progress never goes backwards and ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(recorder.progresses.begin(), recorder.progresses.end()));
    EXPECT_EQ(api.stored(QStringLiteral("/Renée-0.pdf")), content);
    const FakeDropboxApi::Call upload = api.calls().last();
    EXPECT_EQ(upload.path, QStringLiteral("/2/files/upload"));
    // mode add means the file is sent as a new file rather than overwriting one.
    EXPECT_EQ(upload.arg.value(QStringLiteral("mode")).toString(), QStringLiteral("add"));
    EXPECT_FALSE(client->isUploading());
    EXPECT_EQ(app.outstanding, 0);
}

TEST_F(DropboxUploadClientTest, AFileOver150MegabytesGoesUpInChunksWithoutHoldingThem) {
    // Sparse, with marks along the way so a chunk out of place shows.
    const QString local = sandbox.root() + QStringLiteral("/message.zip");
    // 200 MiB plus 12345 bytes, made by resize so most of it is holes; every 13 MiB plus 7 bytes,
    // the decimal offset is written 100 times as a mark.
    const qint64 size = 200LL * 1024 * 1024 + 12345;
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        for (qint64 at = 0; at < size; at += 13LL * 1024 * 1024 + 7) {
            file.seek(at);
            file.write(QByteArray::number(at).repeated(100));
        }
    }
    const qint64 before = peakResidentBytes();
    client->uploadFile(QStringLiteral("message.zip"), QStringLiteral("/"), QString(), local);
    ASSERT_TRUE(waitForEnd(120000));
    const qint64 after = peakResidentBytes();

    ASSERT_EQ(recorder.events, QStringList{QStringLiteral("done /message.zip")});
    const QStringList paths = api.callPaths();
    // Ceiling of size over the chunk size; expecting chunks minus two appends means the start and
    // finish calls each carry a chunk too.
    const qint64 chunks =
        (size + DropboxUploadClient::kChunkSize - 1) / DropboxUploadClient::kChunkSize;
    EXPECT_EQ(paths.count(QStringLiteral("/2/files/upload_session/start")), 1);
    EXPECT_EQ(paths.count(QStringLiteral("/2/files/upload_session/append_v2")), chunks - 2);
    EXPECT_EQ(paths.last(), QStringLiteral("/2/files/upload_session/finish"));
    EXPECT_FALSE(paths.contains(QStringLiteral("/2/files/upload")));
    // Neither any request body nor the growth of peak resident memory may exceed one chunk, so the
    // file is streamed rather than loaded.
    EXPECT_LE(api.largestBody(), DropboxUploadClient::kChunkSize);
    EXPECT_EQ(sha256OfFile(api.storedFile(QStringLiteral("/message.zip"))), sha256OfFile(local));
    EXPECT_LT(after - before, DropboxUploadClient::kChunkSize);
    EXPECT_GT(recorder.progresses.size(), 20);
}

TEST_F(DropboxUploadClientTest, AFailedUploadReportsOnceWithTheServicesReason) {
    // The fake answers the upload of this path with 409 and the given JSON; the reported error
    // must carry both the status and the summary.
    api.failUploadOf(
        QStringLiteral("/message-1.pdf"), 409,
        "{\"error_summary\": \"path/insufficient_space/..\", \"error\": {\".tag\": \"path\"}}");
    client->uploadFile(QStringLiteral("message-1.pdf"), QStringLiteral("/"), QString(),
                       writeFile(QStringLiteral("message-1.pdf"), "pdf"));
    ASSERT_TRUE(waitForEnd());
    waitUntil([] { return false; }, 50);
    ASSERT_EQ(recorder.events.size(), 1);
    EXPECT_TRUE(recorder.events.at(0).startsWith(QStringLiteral("failed ")));
    EXPECT_TRUE(recorder.events.at(0).contains(QStringLiteral("409")));
    EXPECT_TRUE(recorder.events.at(0).contains(QStringLiteral("insufficient_space")));
    // A 409 leaves the link in place.
    EXPECT_TRUE(session->isLinked());

    // A missing file fails without a request.
    recorder.events.clear();
    const int callsBefore = static_cast<int>(api.calls().size());
    // A local path that does not exist fails through the delegate without any request reaching the
    // fake.
    client->uploadFile(QStringLiteral("gone.pdf"), QStringLiteral("/"), QString(),
                       sandbox.root() + QStringLiteral("/gone.pdf"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(recorder.events.at(0).startsWith(QStringLiteral("failed Cannot read")));
    EXPECT_EQ(api.calls().size(), callsBefore);
}

TEST_F(DropboxUploadClientTest, ARefusedTokenEndsTheSessionAndTellsItsDelegate) {
    // A 401 for the upload makes the session unlink and tell its delegate exactly once.
    api.failUploadOf(QStringLiteral("/message.zip"), 401,
                     "{\"error_summary\": \"expired_access_token/\", \"error\": {\".tag\": "
                     "\"expired_access_token\"}}");
    client->uploadFile(QStringLiteral("message.zip"), QStringLiteral("/"), QString(),
                       writeFile(QStringLiteral("message.zip"), "zip"));
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return sessionDelegate.failures == 1; }));
    EXPECT_FALSE(session->isLinked());
    EXPECT_TRUE(recorder.events.at(0).startsWith(QStringLiteral("failed ")));
}

TEST_F(DropboxUploadClientTest, AClientDroppedMidUploadCallsNoMore) {
    // The fake holds its answer to this upload until release; the client is destroyed right after
    // release, before that answer can be processed, and then no callback may reach the recorder.
    api.holdUploadOf(QStringLiteral("/message.zip"));
    client->uploadFile(QStringLiteral("message.zip"), QStringLiteral("/"), QString(),
                       writeFile(QStringLiteral("message.zip"), "zip"));
    ASSERT_TRUE(api.waitUntilHeld());
    api.release();
    client.reset();
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(recorder.events.isEmpty());
}
