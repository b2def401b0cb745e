#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A stand-in for the cloud service's HTTP API on 127.0.0.1 and an ephemeral port, over TLS with
// a certificate made for the test (its PEM is caFile()). It speaks the token endpoint, upload,
// upload sessions and token revocation, records every call and stores what arrives in files,
// so large uploads never sit in memory. One connection at a time; every wait is bounded.
class FakeDropboxApi {
public:
    struct Call {
        QString path; // "/2/files/upload"
        QByteArray authorization;
        QJsonObject arg; // the Dropbox-API-Arg header
        QByteArray form; // the body of a token request
        qint64 bodySize = 0;
        int status = 0; // what the fake answered
    };

    FakeDropboxApi();
    ~FakeDropboxApi();
    FakeDropboxApi(const FakeDropboxApi&) = delete;
    FakeDropboxApi& operator=(const FakeDropboxApi&) = delete;

    QString baseUrl() const; // https://127.0.0.1:port
    QString caFile() const;
    // Points the client's settings (addresses, trusted certificate, loopback port 0) here.
    void useForClient() const;

    // The code the token endpoint accepts and the token it hands out.
    static QByteArray code() { return "fake-code-123"; }
    static QByteArray token() { return "sl.fake-token-xyz"; }

    // Answers an upload (or session finish) into that path with status and body instead; once:
    // only the next such upload.
    void failUploadOf(const QString& path, int status, const QByteArray& body, bool once = false);
    // Holds the answer to the upload into that path, or to a call of that endpoint
    // ("/oauth2/token"), until release() (bounded).
    void holdUploadOf(const QString& path);
    bool waitUntilHeld(int timeoutMs = 10000);
    void release();

    QList<Call> calls() const;
    QStringList callPaths() const;
    // The bytes stored under a path, or an empty string when nothing arrived there.
    QString storedFile(const QString& path) const;
    QByteArray stored(const QString& path) const;
    QStringList storedPaths() const;
    qint64 largestBody() const;
    bool waitForCall(const QString& path, int count = 1, int timeoutMs = 10000) const;

private:
    void run();
    void serve(int fd);

    QTemporaryDir dir_;
    void* context_ = nullptr; // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    QList<Call> calls_;
    QMap<QString, QString> stored_;
    QMap<QString, QString> sessions_; // session id -> file
    QMap<QString, std::pair<int, QByteArray>> failures_;
    QSet<QString> onceFailures_;
    QString holdPath_;
    bool held_ = false;
    int releases_ = 0;
    qint64 largestBody_ = 0;
    int files_ = 0;
    std::thread thread_;
};
