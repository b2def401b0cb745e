/*
 * Shared helpers for the cloud tests: an application that is also its own application delegate and
 * network request delegate, a delegate that records upload callbacks, and a raw socket client that
 * plays a browser. CloudTestApplication registers itself with the Application and CloudSession
 * statics when built and clears them when destroyed, so its lifetime brackets those registrations.
 * Any session it routes URLs to must be shared before a URL arrives. browserGet speaks plain
 * HTTP/1.1 over QTcpSocket and polls with waitUntil rather than blocking.
 */
#pragma once

#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DropboxUploadClient.h"
#include "platform/cloud/DropboxUploadClientDelegate.h"
#include "platform/cloud/NetworkRequestDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "tests/common/TestSandbox.h"

#include <QTcpSocket>
#include <QUrl>

// The application as the cloud client meets it: URLs handed to handleOpenURL go to the shared
// session (as the application object does), browser openings are recorded, and network requests
// are counted.
class CloudTestApplication : public Application,
                             public ApplicationDelegate,
                             public NetworkRequestDelegate {
public:
    CloudTestApplication() {
        setDelegate(this);
        // Each URL the client would open in a browser is recorded, and the hook answers true as if
        // it had been opened.
        setOpenURLHook([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        CloudSession::setNetworkRequestDelegate(this);
    }
    // Undoes the constructor's registrations and drops the shared session, so no static still
    // points at this object or carries a session into the next test.
    ~CloudTestApplication() override {
        CloudSession::setNetworkRequestDelegate(nullptr);
        CloudSession::setSharedSession(nullptr);
        setOpenURLHook({});
    }
    bool handleOpenURL(Application*, const QUrl& url) override {
        handled.append(url);
        // Forwards to whatever session is shared at that moment; sharedSession() is dereferenced
        // directly, so one must be set first.
        return CloudSession::sharedSession()->handleOpenURL(url);
    }
    void networkRequestStarted() override {
        // started counts every request ever begun; outstanding returns to zero once each start has
        // its stop, which the tests use to see that nothing is left in flight.
        ++started;
        ++outstanding;
    }
    void networkRequestStopped() override { --outstanding; }

    QList<QUrl> opened;
    QList<QUrl> handled;
    int started = 0;
    int outstanding = 0;
};

// Records an upload client's callbacks in order.
class RecordingUploadDelegate : public DropboxUploadClientDelegate {
public:
    void uploadedFile(DropboxUploadClient*, const QString& destPath, const QString&) override {
        events.append(QStringLiteral("done ") + destPath);
    }
    void uploadFileFailedWithError(DropboxUploadClient*, const QString& error) override {
        events.append(QStringLiteral("failed ") + error);
    }
    void uploadProgress(DropboxUploadClient*, float progress, const QString&,
                        const QString&) override {
        progresses.append(progress);
    }
    // An upload has ended once either a finish or a failure has been recorded; progress callbacks
    // alone do not count.
    bool ended() const { return !events.isEmpty(); }
    QStringList events;
    QList<float> progresses;
};

// A browser's GET to the loopback listener; returns the status line (empty when refused).
inline QByteArray browserGet(const QUrl& url) {
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    // Waits until the connection either succeeds or is refused; a timeout or a refusal both give
    // an empty answer.
    if (!waitUntil([&] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        })) {
        return {};
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        return {};
    }
    // The request line carries only the path and query, and Host is set from the URL's authority.
    socket.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                 " HTTP/1.1\r\nHost: " + url.authority().toLatin1() + "\r\n\r\n");
    QByteArray answer;
    // Reads until the header block ends or the server closes the connection; only the first line,
    // the status line, is returned.
    waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answer.left(answer.indexOf("\r\n"));
}
