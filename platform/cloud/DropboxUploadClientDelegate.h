#pragma once

#include <QString>

class DropboxUploadClient;

// What an upload client reports, always on the interface thread: progress for the file being
// uploaded, then exactly one of finished or failed.
class DropboxUploadClientDelegate {
public:
    virtual ~DropboxUploadClientDelegate() = default;
    virtual void uploadedFile(DropboxUploadClient* client, const QString& destPath,
                              const QString& srcPath) = 0;
    virtual void uploadFileFailedWithError(DropboxUploadClient* client, const QString& error) = 0;
    virtual void uploadProgress(DropboxUploadClient* client, float progress,
                                const QString& destPath, const QString& srcPath) = 0;
};
