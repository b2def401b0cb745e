#pragma once

#include <QString>
#include <memory>

class DropboxSession;
class DropboxUploadClientDelegate;

// Uploads local files into the session's account, one at a time, on a worker thread; the
// delegate hears of it on the interface thread. A file up to 150 MiB goes up in one request,
// a bigger one through an upload session in chunks; either way the file is read as it is sent,
// so no more than one chunk's worth is ever in memory. Dropping the client (or clearing its
// delegate) silences it: no callback arrives afterwards.
class DropboxUploadClient {
public:
    static constexpr qint64 kSingleUploadLimit = 150LL * 1024 * 1024;
    static constexpr qint64 kChunkSize = 8LL * 1024 * 1024;

    explicit DropboxUploadClient(std::shared_ptr<DropboxSession> session);
    ~DropboxUploadClient();
    DropboxUploadClient(const DropboxUploadClient&) = delete;
    DropboxUploadClient& operator=(const DropboxUploadClient&) = delete;

    DropboxUploadClientDelegate* delegate() const;
    void setDelegate(DropboxUploadClientDelegate* delegate);
    std::shared_ptr<DropboxSession> session() const { return session_; }

    // Uploads fromPath (a full local path) into the folder toPath under filename, as a new file
    // (parentRev empty; a name taken already gets a free variant). An upload asked for while
    // another runs fails at once.
    void uploadFile(const QString& filename, const QString& toPath, const QString& parentRev,
                    const QString& fromPath);
    bool isUploading() const;

    // What the worker and the interface thread share (opaque outside the client).
    struct Shared;

private:
    std::shared_ptr<DropboxSession> session_;
    std::shared_ptr<Shared> shared_;
};
