#pragma once

#include <QRectF>
#include <memory>

class ActionSheetDelegate;
class AlertViewDelegate;
class DocumentInteractionController;
class DocumentInteractionControllerDelegate;
class MailComposeViewControllerDelegate;
class TimerDismisser;
class ViewController;

// What the delivery of an export's files needs of the export screen: where it presents, who
// answers what it shows, and the state of the export. Interface thread only.
class ExportDeliveryHost {
public:
    virtual ~ExportDeliveryHost() = default;

    // The screen the sheets, the composer and the upload screen are presented on.
    virtual ViewController& deliveryScreen() = 0;
    virtual ActionSheetDelegate* sheetDelegate() = 0;
    virtual AlertViewDelegate* warningDelegate() = 0;
    virtual MailComposeViewControllerDelegate* mailDelegate() = 0;
    virtual DocumentInteractionControllerDelegate* openInDelegate() = 0;
    // What the upload screen closes a few seconds after its upload.
    virtual std::shared_ptr<TimerDismisser> uploadParent() = 0;
    // Keeps the open-in controller while its menu shows.
    virtual void setIc(std::shared_ptr<DocumentInteractionController> ic) = 0;

    virtual bool zipOn() const = 0;
    virtual qint64 exportedMessages() const = 0;
    virtual qint64 generatedPDFs() const = 0;
    virtual QRectF generateButtonFrame() const = 0;

    virtual void dismissMe() = 0;
    virtual void presentOpenWithChoice() = 0;
    virtual void sendAttachment() = 0;
};
