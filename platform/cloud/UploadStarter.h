#pragma once

// A screen that waits for the cloud link to finish before it uploads: the application calls it
// once the link answer has come back and the session is linked.
class UploadStarter {
public:
    virtual ~UploadStarter() = default;
    virtual void startUploading() = 0;
};
