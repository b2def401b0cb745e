#pragma once

#include <QString>

class ActionSheet;
class AlertView;
class MailComposeViewController;
class ExportDeliveryHost;

// What the export screen does with the files of a finished export: the delivery sheet's
// choices, the open-in hand-over and the mail with the files attached. Owned by the screen (its
// host), which stays every platform object's delegate and forwards its delivery operations here.
// Interface thread only.
class ExportDelivery {
public:
    explicit ExportDelivery(ExportDeliveryHost& host);
    ExportDelivery(const ExportDelivery&) = delete;
    ExportDelivery& operator=(const ExportDelivery&) = delete;

    // A delivery sheet closed with the button at index (the first or the re-shown sheet).
    void sheetDismissed(ActionSheet* sheet, int index);
    // The open-in warning closed: the sheet comes again, without the upload.
    void warningDismissed();
    void presentOpenWithChoice();
    // The upload screen for the export's files, presented over the export screen.
    void presentUpload();
    void sendAttachment();
    // The composer ended, whatever its result: it closes, and the screen shortly after.
    void mailFinished(MailComposeViewController* composer);

    // How a stored flag reads as true: optional blanks and sign, zeros, then 1-9, Y/y or T/t.
    static bool readsAsTrue(const QString& text);

private:
    // Open in found nothing for the file's type: the user is told which type that is.
    void noApplicationFor(const QString& path);

    ExportDeliveryHost& host_;
};
