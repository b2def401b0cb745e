/*
 * Sends one blocking HTTPS POST through libcurl and turns the outcome into a Response. post()
 * checks the address, configures an easy handle, then either hands libcurl the request's body as
 * it is or streams a slice of a file through readBody. Answers are collected by writeBody up to
 * kMaxResponseBytes, and the caller can cancel through progress. The three callbacks share one
 * Transfer that lives on post's stack for the whole of curl_easy_perform. The perform call is
 * bracketed by start and stop reports to CloudSession. headerSafeJson and describeFailure are
 * standalone helpers for callers building headers and error messages.
 */
#include "platform/cloud/DropboxHttp.h"

#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DropboxSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {
// Shared by the read, write and progress callbacks through their userData pointer. remaining
// counts the bytes of the file slice not yet handed to libcurl.
struct Transfer {
    const DropboxHttp::Request* request = nullptr;
    QFile* file = nullptr;
    qint64 remaining = 0;
    QByteArray* response = nullptr;
    bool aborted = false;
};

size_t readBody(char* buffer, size_t size, size_t count, void* userData) {
    auto* transfer = static_cast<Transfer*>(userData);
    // Hands over at most what libcurl's buffer holds and what is left of the slice. For example, a
    // 65536-byte buffer with 10000 bytes left reads 10000. The next call then finds remaining at 0
    // and returns 0, which libcurl takes as the end of the body.
    const qint64 wanted = std::min<qint64>(static_cast<qint64>(size * count), transfer->remaining);
    if (wanted <= 0) {
        return 0;
    }
    const qint64 got = transfer->file->read(buffer, wanted);
    if (got <= 0) {
        // The file shrank under us: abort rather than send a short body.
        return CURL_READFUNC_ABORT;
    }
    transfer->remaining -= got;
    return static_cast<size_t>(got);
}

size_t writeBody(char* data, size_t size, size_t count, void* userData) {
    auto* transfer = static_cast<Transfer*>(userData);
    const auto bytes = static_cast<qint64>(size * count);
    // The cap is checked before appending. With 1048000 bytes held, a 1000-byte chunk would make
    // 1049000, which is over 1048576 and is refused. Returning a count other than size * count
    // makes libcurl fail the transfer with a write error, so the body never grows past the cap.
    if (transfer->response->size() + bytes > DropboxHttp::kMaxResponseBytes) {
        return 0;
    }
    transfer->response->append(data, bytes);
    return size * count;
}

int progress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(userData);
    // uploaded is the number of body bytes sent so far. A false answer from the caller makes
    // libcurl stop with CURLE_ABORTED_BY_CALLBACK. The aborted flag lets describeFailure tell a
    // cancellation apart from a transport error.
    if (transfer->request->progress && !transfer->request->progress(uploaded)) {
        transfer->aborted = true;
        return 1;
    }
    return 0;
}

void initialiseCurl() {
    static std::once_flag once;
    // curl_global_init must run once before any handle is made and must not race with itself, so
    // call_once guards it for posts started from several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
} // namespace

DropboxHttp::Response DropboxHttp::post(const Request& request, const QString& caFile) {
    Response response;
    QUrl base = request.url;
    // Only scheme, host and port are judged, so the path is cleared first. The refusal message
    // drops user info and query so that no credentials or parameters are echoed.
    base.setPath(QString());
    if (!DropboxSettings::isAllowedBase(base)) {
        response.error = QStringLiteral("Refusing to contact %1: only https addresses are used")
                             .arg(request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return response;
    }
    initialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        response.error = QStringLiteral("Cannot start a network request");
        return response;
    }

    Transfer transfer;
    transfer.request = &request;
    transfer.response = &response.body;
    QFile file(request.filePath);
    CURL* handle = curl.get();
    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    // Without signals, libcurl's timeouts do not rely on SIGALRM, which it cannot use from worker
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    const QByteArray caPath = QFile::encodeName(caFile);
    // With no CA file, libcurl's default trust store is used.
    if (!caFile.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caPath.constData());
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer that moves nothing for a minute has stalled.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    // Zero or a negative value leaves the overall time unlimited; the low-speed rule still ends
    // stalled transfers.
    if (request.timeoutSeconds > 0) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.timeoutSeconds);
    }

    curl_slist* rawHeaders = nullptr;
    for (const QByteArray& header : request.headers) {
        rawHeaders = curl_slist_append(rawHeaders, header.constData());
    }
    // The service answers at once; waiting for "100 Continue" only delays every upload.
    rawHeaders = curl_slist_append(rawHeaders, "Expect:");
    // libcurl only keeps a pointer to this list, so it must outlive curl_easy_perform. The
    // unique_ptr frees it on every return path.
    std::unique_ptr<curl_slist, ListDeleter> headers(rawHeaders);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    if (request.filePath.isEmpty()) {
        // libcurl does not copy POSTFIELDS. The request is a const reference held by the caller
        // for the whole call, so its body stays valid.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    } else {
        // An unreadable file fails before anything is reported to the delegate, so no start is
        // sent without a matching stop.
        if (!file.open(QIODevice::ReadOnly) || !file.seek(request.fileOffset)) {
            response.error = QStringLiteral("Cannot read %1").arg(request.filePath);
            return response;
        }
        transfer.file = &file;
        transfer.remaining = request.fileLength;
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
        // Giving the size up front lets libcurl send a Content-Length header instead of a chunked
        // body.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.fileLength));
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    CloudSession::reportNetworkRequestStarted();
    const CURLcode result = curl_easy_perform(handle);
    CloudSession::reportNetworkRequestStopped();

    response.aborted = transfer.aborted;
    if (result != CURLE_OK) {
        response.error = QString::fromUtf8(curl_easy_strerror(result));
        if (result == CURLE_PEER_FAILED_VERIFICATION) {
            // libcurl's words name no culprit; the user can act on this one.
            response.error =
                QStringLiteral("its certificate is not trusted (%1)").arg(response.error);
        }
        // Status 0 is the marker describeFailure uses for "no answer came".
        response.status = 0;
        return response;
    }
    // HTTP error statuses such as 409 still count as CURLE_OK here, so callers must check status
    // themselves.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

QByteArray DropboxHttp::headerSafeJson(const QByteArray& json) {
    QByteArray out;
    out.reserve(json.size());
    for (const QChar c : QString::fromUtf8(json)) {
        const char16_t unit = c.unicode();
        if (unit < 0x7f) {
            out.append(static_cast<char>(unit));
        } else {
            out.append(QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0')).toLatin1());
        }
    }
    return out;
}

QString DropboxHttp::describeFailure(const Response& response) {
    // Cancellation wins over every other detail. Next comes "no answer came"; only then is the
    // body searched for a message, first error_summary, then error_description, then error, then
    // the first 200 bytes of raw text.
    if (response.aborted) {
        return QStringLiteral("The upload was cancelled");
    }
    if (response.status == 0) {
        return QStringLiteral("The service could not be reached: %1").arg(response.error);
    }
    const QJsonObject object = QJsonDocument::fromJson(response.body).object();
    QString detail = object.value(QStringLiteral("error_summary")).toString();
    if (detail.isEmpty()) {
        detail = object.value(QStringLiteral("error_description")).toString();
    }
    if (detail.isEmpty()) {
        detail = object.value(QStringLiteral("error")).toString();
    }
    if (detail.isEmpty()) {
        detail = QString::fromUtf8(response.body.left(200)).simplified();
    }
    // For example, status 409 with {"error_summary":"path/not_found/"} gives "The service answered
    // 409: path/not_found/". With an empty body there is no colon.
    return QStringLiteral("The service answered %1%2")
        .arg(response.status)
        .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
}
