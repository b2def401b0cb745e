#pragma once

#include <QString>

class DocumentInteractionController;

// Optional callbacks of the open-in menu. application is the chosen application's desktop id.
class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    virtual void didDismissOpenInMenu(DocumentInteractionController*) {}
    virtual void willBeginSendingToApplication(DocumentInteractionController*, const QString&) {}
    virtual void didEndSendingToApplication(DocumentInteractionController*, const QString&) {}
};
