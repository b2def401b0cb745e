/*
 * Carries out the delivery choices for a finished export, using an ExportDeliveryHost for the
 * presenting screen, the delegates and the export's state. sheetDismissed maps a button index to
 * the host's dismiss, open-in or mail operation, or to presentUpload. Open-in refuses several
 * separate PDF files with a warning, and otherwise hands a single file to a document interaction
 * controller. Mail attaches the zip or every generated PDF, and mailFinished closes the host half
 * a second after the composer.
 */
#include "export/ExportDelivery.h"

#include "export/DropboxViewController.h"
#include "export/ExportDeliveryHost.h"
#include "engine/ExportFileNames.h"
#include "engine/ExportWorker.h"
#include "export/UploadScreenHolder.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/openin/DocumentInteractionController.h"
#include "platform/openin/OpenInService.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

#include <QDir>
#include <QUrl>
#include <exception>

namespace {
// The key is read as Latin-1 and looked up in the shared localisation table.
QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}

// The exception's what() text is read in the local 8-bit encoding.
QString exceptionText(const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
}
} // namespace

ExportDelivery::ExportDelivery(ExportDeliveryHost& host) : host_(host) {
}

// Blanks, a sign and then zeros are skipped, and only the next character decides. " +007" gives
// true at '7', "yes", "T" and "-1" give true, while "", "00", "no" and "Fx" give false.
bool ExportDelivery::readsAsTrue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        ++i;
    }
    while (i < text.size() && text.at(i) == u'0') {
        ++i;
    }
    // The text ran out after blanks, sign or zeros, as in "  0", so it reads as false.
    if (i == text.size()) {
        return false;
    }
    const QChar c = text.at(i);
    return (c >= u'1' && c <= u'9') || c == u'Y' || c == u'y' || c == u'T' || c == u't';
}

// A null sheet is ignored. The cancel and destructive indices are checked before the fixed indices
// 1 and 2, so they win if they coincide.
void ExportDelivery::sheetDismissed(ActionSheet* sheet, int index) {
    if (sheet == nullptr) {
        return;
    }
    if (index == sheet->cancelButtonIndex()) {
        host_.dismissMe();
    } else if (index == sheet->destructiveButtonIndex()) {
        host_.presentOpenWithChoice();
    } else if (index == 1) {
        host_.sendAttachment();
    } else if (index == 2) {
        presentUpload();
    }
}

// The screen is registered with the application object before it is presented.
void ExportDelivery::presentUpload() {
    auto upload = std::make_shared<DropboxViewController>();
    // The application object keeps the screen while the cloud link is pending.
    if (auto* holder = dynamic_cast<UploadScreenHolder*>(Application::sharedApplication())) {
        holder->setDbViewController(upload);
    }
    // The zip flag, the prefix and the parent must be set before presenting, because the upload
    // screen's viewDidLoad reads them.
    upload->setUploadZIP(host_.zipOn());
    upload->setFileName(ExportFileNames::prefix());
    upload->setMyParentViewController(host_.uploadParent());
    host_.deliveryScreen().presentModalViewController(upload, true);
}

void ExportDelivery::warningDismissed() {
    // The sheet is rebuilt with E-Mail as its only other button, so index 2 and the upload no
    // longer occur. Its title comes from the exported message count.
    auto sheet = std::make_shared<ActionSheet>(
        ExportWorker::sheetTitle(host_.exportedMessages()), host_.sheetDelegate(),
        translation("Cancel"), translation("OPENWITH"), QStringList{QStringLiteral("E-Mail")});
    sheet->showFromRect(QRectF(), host_.deliveryScreen().view().get(), true);
}

void ExportDelivery::presentOpenWithChoice() {
    const bool zip = host_.zipOn();
    // Without zip, more than one PDF cannot go through open-in; the warning's delegate decides
    // what follows.
    if (!zip && host_.generatedPDFs() > 1) {
        auto alert = std::make_shared<AlertView>(translation("Warning"), translation("ALERT3"),
                                                 host_.warningDelegate(), QStringLiteral("OK"));
        alert->show();
        return;
    }
    // The file is the zip or the first PDF, at index 0, with its path normalised before it becomes
    // a file URL.
    const QUrl url = QUrl::fromLocalFile(
        QDir::cleanPath(zip ? ExportFileNames::zipPath() : ExportFileNames::pdfPath(0)));
    try {
        auto ic = DocumentInteractionController::interactionControllerWithURL(url);
        host_.setIc(ic);
        // The host keeps the controller even when it is null.
        if (ic) {
            ic->setDelegate(host_.openInDelegate());
            // No-application is reported only when the menu could not be shown and the controller
            // lists no applications.
            if (!ic->presentOpenInMenuFromRect(host_.generateButtonFrame(),
                                               host_.deliveryScreen().view().get(), true) &&
                ic->applications().empty()) {
                noApplicationFor(url.toLocalFile());
            }
        }
    } catch (const std::exception& e) {
        // Exceptions from the open-in path are logged as critical and not rethrown.
        VelmoraLogger::log(exceptionText(e), Severity::Critical);
    }
}

void ExportDelivery::noApplicationFor(const QString& path) {
    const QString type = OpenInService::contentTypeForFile(path);
    VelmoraLogger::log(QStringLiteral("Open in: no application opens ") +
                           (type.isEmpty() ? QStringLiteral("the file") : type),
                       Severity::Severe);
    const QString described = OpenInService::describeContentType(type);
    // Example: type T with description D gives "D (T)". An empty description, or one equal to T,
    // gives just T. An empty type falls back to the path in the alert.
    const QString name = described.isEmpty() || described == type
                             ? type
                             : QStringLiteral("%1 (%2)").arg(described, type);
    auto alert = std::make_shared<AlertView>(
        translation("Warning"),
        translation("ALERT6").replace(QStringLiteral("%@"), name.isEmpty() ? path : name), nullptr,
        QStringLiteral("OK"));
    alert->show();
}

void ExportDelivery::sendAttachment() {
    VelmoraLogger::log(QStringLiteral("Sending attachment"), Severity::Info);
    try {
        auto composer = MailComposeViewController::create();
        // When no composer can be created, the warning's "%@" is replaced by the platform settings
        // file path.
        if (!composer) {
            VelmoraLogger::log(QStringLiteral("THE MAILCOMPOSEVIEWCONTROLLER IS NIL"),
                               Severity::Critical);
            // Without a server there is no composer; the user learns which settings it takes.
            auto alert = std::make_shared<AlertView>(
                translation("Warning"),
                translation("ALERT7").replace(QStringLiteral("%@"), PlatformSettings::filePath()),
                nullptr, QStringLiteral("OK"));
            alert->show();
            return;
        }
        composer->setMailComposeDelegate(host_.mailDelegate());
        composer->setSubject(QStringLiteral("Papyrant"));

        // The files are attached by path and read only while the mail goes out, so a large
        // export is never held in memory.
        const QString zipFlag = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
                                    ->valueForKey(QStringLiteral("zipCompress"));
        // The zip choice comes from the stored zipCompress preference read through readsAsTrue,
        // not from host_.zipOn() as in the other paths.
        if (readsAsTrue(zipFlag)) {
            composer->addAttachmentFile(ExportFileNames::zipPath(),
                                        QStringLiteral("application/zip"),
                                        ExportFileNames::prefix() + QStringLiteral(".zip"));
        } else {
            // PDFs 0 to generatedPDFs - 1 are attached; a missing one is logged and skipped, and
            // the mail is still presented. A count of 0 attaches nothing.
            for (qint64 n = 0; n < host_.generatedPDFs(); ++n) {
                if (!composer->addAttachmentFile(ExportFileNames::pdfPath(n),
                                                 QStringLiteral("application/pdf"),
                                                 ExportFileNames::pdfFileName(n))) {
                    VelmoraLogger::log(QStringLiteral("Generated PDF not found"), Severity::Info);
                }
            }
        }
        composer->setMessageBody(QStringLiteral("This has been generated by Papyrant"), true);
        host_.deliveryScreen().presentModalViewController(composer, true);
    } catch (const std::exception& e) {
        VelmoraLogger::log(exceptionText(e), Severity::Info);
    }
}

// The delayed call holds a shared pointer to the host's screen, which must be owned by a
// shared_ptr for shared_from_this to work. The host itself is captured only by address.
void ExportDelivery::mailFinished(MailComposeViewController* composer) {
    if (composer != nullptr) {
        composer->dismissViewControllerAnimated(true);
    }
    // The screen stays until the call, which closes it.
    MainQueue::after(0.5, [screen = host_.deliveryScreen().shared_from_this(), host = &host_] {
        host->dismissMe();
    });
}
