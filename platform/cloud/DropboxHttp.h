#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

// One HTTPS POST to the cloud service with libcurl, blocking the calling thread. Certificate and
// host checks are always on, only https is spoken, redirects are not followed, and every request
// is reported to the network-request delegate (start, then stop).
class DropboxHttp {
public:
    struct Request {
        QUrl url;
        QList<QByteArray> headers; // "Name: value"
        QByteArray body;           // used when filePath is empty
        // A slice of a file sent as the body, read as it goes out: a chunk is never held whole.
        QString filePath;
        qint64 fileOffset = 0;
        qint64 fileLength = 0;
        // Bytes of the body sent so far; returning false aborts the request.
        std::function<bool(qint64 sent)> progress;
        long timeoutSeconds = 0; // 0: none (uploads); stalled transfers are cut anyway
    };
    struct Response {
        long status = 0; // HTTP status, 0 when no answer came
        QByteArray body; // at most kMaxResponseBytes
        QString error;   // transport error, empty when an answer came
        bool aborted = false;
    };

    static constexpr qint64 kMaxResponseBytes = 1 << 20;

    static Response post(const Request& request, const QString& caFile);

    // The JSON of a Dropbox-API-Arg header: compact, with every character outside ASCII (and
    // DEL) written as \uXXXX, as header values must be plain ASCII.
    static QByteArray headerSafeJson(const QByteArray& json);
    // A readable description of a failed call, without anything sent with it.
    static QString describeFailure(const Response& response);
};
