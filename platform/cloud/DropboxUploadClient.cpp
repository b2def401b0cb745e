/*
 * Runs one upload at a time on a per-upload worker queue and sends every report back through the
 * main queue. uploadFile copies the session's token and settings into a Job before posting it, so
 * the running upload keeps them. run then sends either a single request or a start/append/finish
 * upload session, reading the file slice by slice. The client and its jobs share one state object:
 * the interface thread owns the delegate, client, busy flag and worker, and the atomic cancel flag
 * is read from the worker.
 */
#include "platform/cloud/DropboxUploadClient.h"

#include "platform/cloud/DropboxHttp.h"
#include "platform/cloud/DropboxSession.h"
#include "platform/cloud/DropboxUploadClientDelegate.h"
#include "platform/foundation/JobQueue.h"
#include "platform/foundation/MainQueue.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <functional>
#include <memory>

struct DropboxUploadClient::Shared {
    // Interface thread only.
    DropboxUploadClientDelegate* delegate = nullptr;
    // Cleared by the destructor; reports that are still queued check it and are then dropped.
    DropboxUploadClient* client = nullptr;
    // Set by uploadFile and cleared only by the final report of that upload.
    bool uploading = false;
    // One per upload, gone as soon as its last report arrives, so no finished thread waits for
    // the client's end (which may never come while the screen stays open).
    std::unique_ptr<JobQueue> worker;
    // Any thread.
    std::atomic<bool> cancelled{false};
};

namespace {
using Report = std::function<void(DropboxUploadClientDelegate*, DropboxUploadClient*)>;

// A snapshot taken when the upload starts: a later unlink or settings change does not reach a
// running job. The session is held weakly, so the job never keeps it alive.
struct Job {
    QString destPath;
    QString srcPath;
    QString token;
    DropboxSettings settings;
    std::shared_ptr<DropboxUploadClient::Shared> shared;
    std::weak_ptr<DropboxSession> session;
};

void deliver(const std::shared_ptr<DropboxUploadClient::Shared>& shared, Report report,
             bool final) {
    // Final reports clear the busy flag and release the worker before the delegate is called. A
    // delegate that starts the next upload from inside uploadedFile or uploadFileFailedWithError
    // therefore finds the client idle.
    MainQueue::async([shared, report = std::move(report), final] {
        if (final) {
            shared->uploading = false;
            shared->worker.reset();
        }
        if (shared->delegate != nullptr && shared->client != nullptr) {
            report(shared->delegate, shared->client);
        }
    });
}

// final: this ends the job's upload (a refused second upload ends nothing).
void fail(const Job& job, const QString& error, bool final = true) {
    deliver(
        job.shared,
        [error](DropboxUploadClientDelegate* delegate, DropboxUploadClient* client) {
            delegate->uploadFileFailedWithError(client, error);
        },
        final);
}

QByteArray argument(const QJsonObject& object) {
    return QByteArray("Dropbox-API-Arg: ") +
           DropboxHttp::headerSafeJson(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Mode "add" with autorename never overwrites: a name that is already taken is stored under a
// variant, which is why run reports the path the service returns.
QJsonObject commitInfo(const QString& path) {
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("mode"), QStringLiteral("add")},
                       {QStringLiteral("autorename"), true},
                       {QStringLiteral("mute"), false}};
}

// Sends one slice of the file to a content endpoint; progress covers the whole file.
DropboxHttp::Response sendSlice(const Job& job, const QString& endpoint, const QJsonObject& arg,
                                qint64 offset, qint64 length, qint64 total, float& lastReported) {
    DropboxHttp::Request request;
    request.url = DropboxSettings::endpoint(job.settings.contentBase, endpoint);
    request.headers = {QByteArray("Authorization: Bearer ") + job.token.toLatin1(),
                       "Content-Type: application/octet-stream", argument(arg)};
    request.filePath = job.srcPath;
    request.fileOffset = offset;
    request.fileLength = length;
    // lastReported is the caller's variable, so the 1% throttle carries across slices. The first
    // call always reports, because lastReported starts at -1. Once the client is cancelled, the
    // callback answers false.
    request.progress = [&job, offset, total, &lastReported](qint64 sent) {
        if (job.shared->cancelled.load()) {
            return false;
        }
        // Counted over the whole file: with an 8 MiB offset, 4 MiB sent and 160 MiB in total, the
        // fraction is 12/160 = 0.075. An empty file counts as complete.
        const float fraction = total > 0 ? static_cast<float>(static_cast<double>(offset + sent) /
                                                              static_cast<double>(total))
                                         : 1.0f;
        // Enough to move a bar smoothly without flooding the interface thread.
        if (fraction - lastReported >= 0.01f || (fraction >= 1.0f && lastReported < 1.0f)) {
            lastReported = fraction;
            deliver(
                job.shared,
                [fraction, dest = job.destPath, src = job.srcPath](
                    DropboxUploadClientDelegate* delegate, DropboxUploadClient* client) {
                    delegate->uploadProgress(client, fraction, dest, src);
                },
                false);
        }
        return true;
    };
    return DropboxHttp::post(request, job.settings.caFile);
}

// True when the call succeeded; otherwise the failure has been reported.
bool succeeded(const Job& job, const DropboxHttp::Response& response) {
    if (response.status == 200) {
        return true;
    }
    // The failure is still reported to the delegate. The session is told on the main queue, and
    // only if it still exists.
    if (response.status == 401) {
        // The service no longer accepts the token: the session forgets it and says so.
        MainQueue::async([session = job.session] {
            if (auto alive = session.lock()) {
                alive->authorizationFailed();
            }
        });
    }
    fail(job, DropboxHttp::describeFailure(response));
    return false;
}

void run(const Job& job) {
    const QFileInfo info(job.srcPath);
    if (!info.isFile() || !info.isReadable()) {
        fail(job, QStringLiteral("Cannot read %1").arg(job.srcPath));
        return;
    }
    const qint64 total = info.size();
    float lastReported = -1.0f;
    DropboxHttp::Response response;
    // Files up to the limit go in one request. Anything larger is at least one full chunk bigger,
    // so the start request always carries a whole chunk.
    if (total <= DropboxUploadClient::kSingleUploadLimit) {
        response = sendSlice(job, QStringLiteral("/2/files/upload"), commitInfo(job.destPath), 0,
                             total, total, lastReported);
        if (!succeeded(job, response)) {
            return;
        }
    } else {
        const qint64 chunk = DropboxUploadClient::kChunkSize;
        response =
            sendSlice(job, QStringLiteral("/2/files/upload_session/start"),
                      QJsonObject{{QStringLiteral("close"), false}}, 0, chunk, total, lastReported);
        if (!succeeded(job, response)) {
            return;
        }
        // The start response's session ID is the key for every later append and for the finish.
        const QString sessionId = QJsonDocument::fromJson(response.body)
                                      .object()
                                      .value(QStringLiteral("session_id"))
                                      .toString();
        if (sessionId.isEmpty()) {
            fail(job, QStringLiteral("The service opened no upload session"));
            return;
        }
        // The cursor's offset is the number of bytes the service already holds. It is sent as a
        // JSON double, which stays exact for any file size met here.
        const auto cursor = [&sessionId](qint64 offset) {
            return QJsonObject{{QStringLiteral("session_id"), sessionId},
                               {QStringLiteral("offset"), static_cast<double>(offset)}};
        };
        qint64 offset = chunk;
        // Keeps at least one byte, and at most a whole chunk, for the finish. With 170 MiB there
        // are appends at 8, 16, …, 160 MiB, and the finish sends 2 MiB from 168. With 176 MiB the
        // finish sends a full 8 MiB, never zero bytes.
        while (total - offset > chunk) {
            response = sendSlice(job, QStringLiteral("/2/files/upload_session/append_v2"),
                                 QJsonObject{{QStringLiteral("cursor"), cursor(offset)},
                                             {QStringLiteral("close"), false}},
                                 offset, chunk, total, lastReported);
            if (!succeeded(job, response)) {
                return;
            }
            offset += chunk;
        }
        response = sendSlice(job, QStringLiteral("/2/files/upload_session/finish"),
                             QJsonObject{{QStringLiteral("cursor"), cursor(offset)},
                                         {QStringLiteral("commit"), commitInfo(job.destPath)}},
                             offset, total - offset, total, lastReported);
        if (!succeeded(job, response)) {
            return;
        }
    }
    // Both the single upload and the finish return the stored metadata. path_display reflects any
    // rename, and the requested path is used when it is missing.
    QString stored = QJsonDocument::fromJson(response.body)
                         .object()
                         .value(QStringLiteral("path_display"))
                         .toString();
    if (stored.isEmpty()) {
        stored = job.destPath;
    }
    deliver(
        job.shared,
        [stored, src = job.srcPath](DropboxUploadClientDelegate* delegate,
                                    DropboxUploadClient* client) {
            delegate->uploadedFile(client, stored, src);
        },
        true);
}
} // namespace

DropboxUploadClient::DropboxUploadClient(std::shared_ptr<DropboxSession> session)
    : session_(std::move(session)), shared_(std::make_shared<Shared>()) {
    // The shared state outlives the client while jobs hold it, so the destructor below must clear
    // this pointer.
    shared_->client = this;
}

DropboxUploadClient::~DropboxUploadClient() {
    shared_->delegate = nullptr;
    shared_->client = nullptr;
    // The worker's progress callback reads this flag and answers false from then on.
    shared_->cancelled = true;
    shared_->worker.reset();
}

DropboxUploadClientDelegate* DropboxUploadClient::delegate() const {
    return shared_->delegate;
}

void DropboxUploadClient::setDelegate(DropboxUploadClientDelegate* delegate) {
    shared_->delegate = delegate;
}

bool DropboxUploadClient::isUploading() const {
    return shared_->uploading;
}

void DropboxUploadClient::uploadFile(const QString& filename, const QString& toPath, const QString&,
                                     const QString& fromPath) {
    // "/Photos" and "a.jpg" give "/Photos/a.jpg"; an empty folder gives "/a.jpg". The parent
    // revision is ignored, so every upload is a new file.
    QString folder = toPath;
    if (!folder.endsWith(u'/')) {
        folder.append(u'/');
    }
    Job job;
    job.destPath = folder + filename;
    job.srcPath = fromPath;
    job.shared = shared_;
    job.session = session_;
    if (session_) {
        job.token = session_->accessToken();
        job.settings = session_->settings();
    }
    // Not final: the refusal must leave the running upload's busy flag and worker alone.
    if (shared_->uploading) {
        fail(job, QStringLiteral("Another upload is still running"), false);
        return;
    }
    // Also covers a missing session, since the token then stays empty.
    if (job.token.isEmpty()) {
        fail(job, QStringLiteral("No account is linked"));
        return;
    }
    // A worker whose last report is still queued is ending.
    shared_->worker.reset();
    shared_->uploading = true;
    shared_->worker = std::make_unique<JobQueue>();
    shared_->worker->post([job] { run(job); });
}
