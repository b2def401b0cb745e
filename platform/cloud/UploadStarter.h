#pragma once

#include <QString>

// A screen that waits for the cloud link to finish before it uploads: the application calls it
// once the link answer has come back and the session is linked.
class UploadStarter {
public:
    virtual ~UploadStarter() = default;
    virtual void startUploading() = 0;
    // The link it waits for ended without an account (reason readable by the user).
    virtual void linkFailed(const QString&) {}
    // Asked to link again (the ended-session alert): it starts the link and shows how it goes.
    virtual void relink() {}
};
