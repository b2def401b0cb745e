/*
 * Lists, in an action sheet, the applications that open one local file and starts the chosen one
 * through OpenInService. The controller is the sheet's delegate: presenting fills applications_
 * and builds menu_, whose button indices match applications_, and dismissal maps the index back to
 * an application and notifies the optional delegate.
 */
#include "platform/openin/DocumentInteractionController.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/openin/DocumentInteractionControllerDelegate.h"
#include "platform/openin/OpenInService.h"
#include "platform/ui/ActionSheet.h"

#include <QFileInfo>

std::shared_ptr<DocumentInteractionController>
DocumentInteractionController::interactionControllerWithURL(const QUrl& url) {
    if (!url.isLocalFile()) {
        return nullptr;
    }
    // The constructor is private, so make_shared cannot call it; shared ownership is needed by
    // shared_from_this in the dismissal callback.
    return std::shared_ptr<DocumentInteractionController>(new DocumentInteractionController(url));
}

DocumentInteractionController::DocumentInteractionController(const QUrl& url) : url_(url) {
}

DocumentInteractionController::~DocumentInteractionController() {
    if (menu_) {
        // The delegate is detached first, so dismissing the sheet here does not call back into a
        // controller being destroyed.
        menu_->setDelegate(nullptr);
        if (menu_->isVisible()) {
            menu_->dismissWithClickedButtonIndex(menu_->cancelButtonIndex(), false);
        }
    }
}

bool DocumentInteractionController::presentOpenInMenuFromRect(const QRectF& rect, View* view,
                                                              bool animated) {
    // Refused without a view, or while a menu shows, so a visible sheet is never replaced.
    if (view == nullptr || (menu_ && menu_->isVisible())) {
        return false;
    }
    const QString path = url_.toLocalFile();
    // Kept after presenting, because the dismissal callback indexes into this list.
    applications_ = OpenInService::applicationsForFile(path);
    if (applications_.empty()) {
        return false;
    }
    QStringList names;
    for (const OpenInApplication& application : applications_) {
        names << application.name;
    }
    ActionSheetDelegate* sheetDelegate = this;
    menu_ = std::make_shared<ActionSheet>(QFileInfo(path).fileName(), sheetDelegate,
                                          QStringLiteral("Cancel"), QString(), names);
    menu_->showFromRect(rect, view, animated);
    // Reports whether the sheet actually appeared.
    return menu_->isVisible();
}

void DocumentInteractionController::dismissMenuAnimated(bool animated) {
    if (menu_ && menu_->isVisible()) {
        menu_->dismissWithClickedButtonIndex(menu_->cancelButtonIndex(), animated);
    }
}

ActionSheet* DocumentInteractionController::menu() const {
    return menu_ && menu_->isVisible() ? menu_.get() : nullptr;
}

void DocumentInteractionController::didDismissWithButtonIndex(ActionSheet*, int index) {
    // Keeps the controller alive through the delegate callbacks, even if one of them releases its
    // last owner.
    const std::shared_ptr<DocumentInteractionController> keep = shared_from_this();
    // An index outside applications_, negative or past the end, starts nothing and only reaches
    // the dismissal notice.
    if (index >= 0 && index < int(applications_.size())) {
        const OpenInApplication application = applications_[size_t(index)];
        if (delegate_) {
            delegate_->willBeginSendingToApplication(this, application.id);
        }
        QString error;
        if (OpenInService::launch(application.id, url_.toLocalFile(), &error)) {
            if (delegate_) {
                delegate_->didEndSendingToApplication(this, application.id);
            }
        } else {
            // A failed launch is only logged; didEndSendingToApplication is not sent.
            ConsoleLog::write(QStringLiteral("Open in: ") + error);
        }
    }
    if (delegate_) {
        delegate_->didDismissOpenInMenu(this);
    }
}
