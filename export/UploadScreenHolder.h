#pragma once

#include <memory>

class ViewController;

// The application object's role for the upload screen: it keeps the screen that waits for the
// cloud link and starts its upload when the link has come back.
class UploadScreenHolder {
public:
    virtual ~UploadScreenHolder() = default;
    virtual std::shared_ptr<ViewController> dbViewController() const = 0;
    virtual void setDbViewController(std::shared_ptr<ViewController> controller) = 0;
};
