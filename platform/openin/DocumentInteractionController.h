#pragma once

#include "platform/openin/OpenInApplication.h"
#include "platform/ui/ActionSheetDelegate.h"

#include <QRectF>
#include <QUrl>
#include <memory>
#include <vector>

class ActionSheet;
class DocumentInteractionControllerDelegate;
class View;

// Hands one local file to another application: a menu inside the window lists the applications
// the desktop has for the file's type (named after the file, with Cancel), and the chosen one is
// started with the file. The owner keeps the controller while its menu shows.
class DocumentInteractionController
    : public std::enable_shared_from_this<DocumentInteractionController>,
      private ActionSheetDelegate {
public:
    // Nothing for an address that is not a local file.
    static std::shared_ptr<DocumentInteractionController>
    interactionControllerWithURL(const QUrl& url);
    ~DocumentInteractionController() override;
    DocumentInteractionController(const DocumentInteractionController&) = delete;
    DocumentInteractionController& operator=(const DocumentInteractionController&) = delete;

    QUrl URL() const { return url_; }
    DocumentInteractionControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(DocumentInteractionControllerDelegate* delegate) { delegate_ = delegate; }

    // Shows the menu anchored at rect (in view's coordinates): rising from the bottom on the
    // phone screen, pointing at rect on the tablet. False, and no menu, when no application opens
    // the file's type.
    bool presentOpenInMenuFromRect(const QRectF& rect, View* view, bool animated);
    void dismissMenuAnimated(bool animated);
    // The menu while it shows, else nullptr; its buttons follow applications(), then Cancel.
    ActionSheet* menu() const;
    const std::vector<OpenInApplication>& applications() const { return applications_; }

private:
    explicit DocumentInteractionController(const QUrl& url);
    void didDismissWithButtonIndex(ActionSheet* sheet, int index) override;

    QUrl url_;
    DocumentInteractionControllerDelegate* delegate_ = nullptr;
    std::vector<OpenInApplication> applications_;
    std::shared_ptr<ActionSheet> menu_;
};
