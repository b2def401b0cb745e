/*
 * Runs an upload screen. loadView builds the views, checks the cloud settings and installs a new
 * shared cloud session. viewDidLoad then collects the files and either starts uploading or first
 * asks for a link. Files go one at a time: each uploadedFile callback advances alreadyUploaded_,
 * ticks that file's row and sends the next, so the counter is also where the sequence resumes
 * after a refused link. The flags uploading_, shouldStop_ and closed_ guard every entry point.
 * While a link is pending, waitForLink registers the controller with the application object.
 */
#include "export/DropboxViewController.h"

#include "export/TimerDismisser.h"
#include "export/UploadScreenHolder.h"
#include "platform/cloud/CloudSessionDelegate.h"
#include "platform/cloud/DropboxSession.h"
#include "platform/cloud/DropboxSettings.h"
#include "platform/cloud/DropboxUploadClient.h"
#include "platform/cloud/NetworkRequestDelegate.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OneShotTimer.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QVariantMap>

namespace {
// One reuse identifier serves every row; kProgressTag finds the progress bar again inside a reused
// cell.
const QString kUploadFileCell = QStringLiteral("UploadFileCell");
constexpr int kProgressTag = 1;
// The status row spans y 70 to 110 and the table y 100 to 480. showTrouble puts the detail label
// and link field below the status row and pushes the table down by their height.
const QRectF kStatusFrame(10, 70, 300, 40);
const QRectF kTableFrame(10, 100, 300, 380);
// setStatus tries font sizes from 17 down to 11 points.
constexpr double kLargestStatusFont = 17;
constexpr double kSmallestStatusFont = 11;

// Null when the application object is not an UploadScreenHolder; waitForLink then registers
// nothing.
UploadScreenHolder* holder() {
    return dynamic_cast<UploadScreenHolder*>(Application::sharedApplication());
}

// True only for a non-empty string whose every character is a letter or digit: "abc123" passes,
// while "" and "ab-c" fail.
bool onlyLettersAndDigits(const QString& text) {
    for (const QChar c : text) {
        if (!c.isLetterOrNumber()) {
            return false;
        }
    }
    return !text.isEmpty();
}

// The first URL scheme of the first URL type in the bundle's property list.
QString declaredURLScheme() {
    // An unreadable property list, no URL types or an empty scheme list all give an empty string.
    // That never equals the literal compared in loadView, so it raises no problem there.
    const QString path = Paths::pathForResource(QStringLiteral("Info"), QStringLiteral("plist"));
    const auto plist = PropertyList::readFile(path);
    if (!plist) {
        return {};
    }
    const QVariantList types = plist->toMap().value(QStringLiteral("CFBundleURLTypes")).toList();
    if (types.isEmpty()) {
        return {};
    }
    const QVariantList schemes =
        types.first().toMap().value(QStringLiteral("CFBundleURLSchemes")).toList();
    return schemes.isEmpty() ? QString() : schemes.first().toString();
}
} // namespace

DropboxViewController::DropboxViewController() = default;

DropboxViewController::~DropboxViewController() = default;

// With prefix "Export", "Export-3.pdf" leaves "-3.pdf" and matches, while "Export.pdf",
// "Export-a.pdf" and "Export-3.pdf.bak" do not. The match is case-sensitive. An empty prefix
// rejects every entry.
bool DropboxViewController::isExportPdf(const QString& entry, const QString& prefix) {
    static const QRegularExpression numbered(QStringLiteral("^-[0-9]+\\.pdf$"));
    return !prefix.isEmpty() && entry.startsWith(prefix) &&
           numbered.match(QStringView(entry).mid(prefix.size())).hasMatch();
}

void DropboxViewController::loadView() {
    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    root->setBackgroundColor(Color::whiteColor());
    setView(root);

    reportLabel_ = std::make_shared<Label>(kStatusFrame);
    reportLabel_->setTextAlignment(TextAlignment::Center);
    reportLabel_->setNumberOfLines(0);
    root->addSubview(reportLabel_);
    // reportLabel_ must already exist here, since setStatus does nothing without it.
    setStatus(QStringLiteral("Authenticating to Dropbox"));

    titleBar_ = std::make_shared<NavigationBar>(QRectF(0, 20, 320, 44));
    auto item = std::make_shared<NavigationItem>(QStringLiteral("Upload to Dropbox"));
    titleBar_->pushNavigationItem(item, false);
    titleBar_->setDelegate(this);
    root->addSubview(titleBar_);
    titleBar_->setTintColor(Color(0.0, 0.3, 0.8, 0.5));
    // Cancel goes to dismissMe, which during an upload only asks the sequence to stop after the
    // current file.
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        VelmoraLocalization::sharedInstance()->translationFor(QStringLiteral("Cancel")),
        BarButtonItemStyle::Done, this, &DropboxViewController::dismissMe));

    theTableView_ = std::make_shared<TableView>(kTableFrame, TableViewStyle::Grouped);
    theTableView_->setDelegate(this);
    theTableView_->setDataSource(this);
    theTableView_->setBackgroundColor(Color::whiteColor());
    root->addSubview(theTableView_);

    // The detail label and link field start hidden and without a frame; showTrouble gives them
    // text, size and place.
    detailLabel_ = std::make_shared<Label>();
    detailLabel_->setFont(Font::systemFontOfSize(13));
    detailLabel_->setTextColor(Color::darkGrayColor());
    detailLabel_->setTextAlignment(TextAlignment::Center);
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setHidden(true);
    root->addSubview(detailLabel_);
    linkField_ = std::make_shared<TextField>();
    linkField_->setBorderStyle(TextBorderStyle::RoundedRect);
    linkField_->setFont(Font::systemFontOfSize(12));
    linkField_->setEditable(false);
    linkField_->setHidden(true);
    root->addSubview(linkField_);
    // Relink is built here but only enters the title bar when showTrouble offers it.
    relinkButton_ =
        std::make_shared<BarButtonItem>(QStringLiteral("Relink"), BarButtonItemStyle::Bordered,
                                        this, &DropboxViewController::relink);

    // The checks run in this order and only the first failing one is reported.
    const DropboxSettings settings = DropboxSettings::current();
    const QString accessRoot = DropboxSession::kRootAppFolder;
    QString problem;
    if (!onlyLettersAndDigits(settings.appKey)) {
        problem = QStringLiteral("Make sure you set the application key correctly (the "
                                 "dropbox/appKey setting)");
    } else if (!onlyLettersAndDigits(settings.appSecret)) {
        problem = QStringLiteral("Make sure you set the application secret correctly (the "
                                 "dropbox/appSecret setting)");
    } else if (accessRoot.isEmpty()) {
        problem = QStringLiteral("Set your root to use either App Folder of full Dropbox");
    } else if (declaredURLScheme() == QStringLiteral("db-APP_KEY")) {
        problem = QStringLiteral("Set your URL scheme correctly in Info.plist");
    }
    if (!problem.isEmpty()) {
        VelmoraLogger::log(problem, Severity::Info);
    }

    // The session is created and shared even when a problem was found; the problem is only logged
    // and then shown in an alert. Each dynamic_cast yields null if the application object lacks
    // that interface.
    auto session =
        std::make_shared<DropboxSession>(settings.appKey, settings.appSecret, accessRoot);
    Application* application = Application::sharedApplication();
    session->setDelegate(dynamic_cast<CloudSessionDelegate*>(application));
    CloudSession::setSharedSession(session);
    CloudSession::setNetworkRequestDelegate(dynamic_cast<NetworkRequestDelegate*>(application));

    if (!problem.isEmpty()) {
        auto alert = std::make_shared<AlertView>(QStringLiteral("Error Configuring Session"),
                                                 problem, nullptr, QStringLiteral("OK"));
        alert->show();
    }
}

void DropboxViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // In zip mode the list is the single name "<fileName_>.zip", taken without looking at the
    // folder.
    if (uploadZIP_) {
        files_ = QStringList{QStringLiteral("%1.zip").arg(fileName_)};
    } else {
        // Only the export's own numbered PDF files: the log, the preferences and whatever else
        // merely begins with the prefix stay at home.
        for (const QString& name : FileManager::contentsOfDirectory(VelmoraLogger::docsPath())) {
            VelmoraLogger::log(QStringLiteral("Checking this member"), Severity::Dev);
            if (isExportPdf(name, fileName_)) {
                VelmoraLogger::log(QStringLiteral("Adding %1").arg(name), Severity::Dev);
                files_.append(name);
            }
        }
    }
    // Cells drawn by this reload read progresses_ through value() with a default of 0, so they
    // show empty bars before the list is sized below.
    theTableView_->reloadData();
    // Each file gets a zeroed progress entry, and the counter restarts at row 0.
    progresses_ = QList<float>(files_.size(), 0.0f);
    alreadyUploaded_ = 0;

    if (files_.isEmpty()) {
        // Nothing to send: no link is asked for and no upload starts.
        setStatus(QStringLiteral("There is nothing to upload"));
        return;
    }
    // Once linking starts, the upload waits for a later startUploading call through the
    // UploadStarter interface.
    if (!CloudSession::sharedSession()->isLinked()) {
        beginLink();
        return;
    }
    startUploading();
}

void DropboxViewController::beginLink() {
    // Registration comes first and stays in place even when link() fails, so Relink and a later
    // answer still find this screen.
    waitForLink(true);
    showTrouble(QString(), QUrl(), false);
    setStatus(QStringLiteral("Authenticating to Dropbox"));
    const std::shared_ptr<CloudSession> session = CloudSession::sharedSession();
    if (!session->link()) {
        setStatus(QStringLiteral("Could not start linking to Dropbox"));
        // trimmed() drops the leading blank when the session reports no failure text.
        showTrouble(
            (session->linkFailure() + QStringLiteral(" Press Relink to try again.")).trimmed(),
            QUrl(), true);
        return;
    }
    // A non-empty address goes into the read-only field with its explanation. An empty one leaves
    // the trouble views cleared above.
    const QUrl manual = session->manualAuthorizationURL();
    if (!manual.isEmpty()) {
        setStatus(QStringLiteral("The browser could not be opened"));
        showTrouble(QStringLiteral("Open this address in a browser to link your Dropbox "
                                   "account; the upload starts when Dropbox answers."),
                    manual, false);
    }
}

// shared_from_this needs the controller to be owned by a shared_ptr. When waiting stops, the
// registration is cleared only if it still points at this controller, so a newer upload screen
// stays registered.
void DropboxViewController::waitForLink(bool waiting) {
    UploadScreenHolder* application = holder();
    if (application == nullptr) {
        return;
    }
    if (waiting) {
        application->setDbViewController(shared_from_this());
    } else if (application->dbViewController().get() == this) {
        application->setDbViewController(nullptr);
    }
}

void DropboxViewController::showTrouble(const QString& detail, const QUrl& manualURL,
                                        bool offerRelink) {
    // Called before loadView has built the views, this does nothing.
    if (!detailLabel_) {
        return;
    }
    const bool shown = !detail.isEmpty();
    // Layout example: y starts at 112. A 34-point detail fills 112 to 146 and y becomes 152. An
    // address field fills 152 to 183 and y becomes 189. The table then runs from 189 to 480.
    double y = kStatusFrame.bottom() + 2;
    detailLabel_->setText(detail);
    detailLabel_->setHidden(!shown);
    if (shown) {
        const double height = detailLabel_->sizeThatFits(QSizeF(kTableFrame.width(), 0)).height();
        detailLabel_->setFrame(QRectF(kTableFrame.x(), y, kTableFrame.width(), height));
        y += height + 6;
    }
    // The field is always given the address, so an empty URL clears any earlier one.
    linkField_->setText(manualURL.toString(QUrl::FullyEncoded));
    // The address reads from its start: the service's host first.
    linkField_->lineEdit()->setCursorPosition(0);
    linkField_->setHidden(manualURL.isEmpty());
    if (!manualURL.isEmpty()) {
        linkField_->setFrame(QRectF(kTableFrame.x(), y, kTableFrame.width(), 31));
        y += 31 + 6;
    }
    // The table moves only when there is detail text; otherwise it returns to its original frame.
    theTableView_->setFrame(
        shown ? QRectF(kTableFrame.x(), y, kTableFrame.width(), kTableFrame.bottom() - y)
              : kTableFrame);
    // Without offerRelink the right button is removed, so Relink disappears once trouble is
    // cleared.
    if (auto item = titleBar_->topItem()) {
        item->setRightBarButtonItem(offerRelink ? relinkButton_ : nullptr);
    }
}

void DropboxViewController::linkFailed(const QString& reason) {
    // Link failures that arrive after closing or during an upload change nothing.
    if (closed_ || uploading_) {
        return;
    }
    setStatus(QStringLiteral("Linking to Dropbox failed"));
    showTrouble(reason + QStringLiteral(" Press Relink to try again."), QUrl(), true);
}

void DropboxViewController::relink() {
    // Relink does nothing after closing, during an upload or when there is nothing to upload.
    if (closed_ || uploading_ || files_.isEmpty()) {
        return;
    }
    beginLink();
}

bool DropboxViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

DropboxUploadClient* DropboxViewController::restClient() {
    // Created on first use with the shared session cast to DropboxSession. The cast yields null if
    // the shared session is another kind. This controller receives the client's callbacks.
    if (!restClient_) {
        restClient_ = std::make_unique<DropboxUploadClient>(
            std::dynamic_pointer_cast<DropboxSession>(CloudSession::sharedSession()));
        restClient_->setDelegate(this);
    }
    return restClient_.get();
}

void DropboxViewController::setStatus(const QString& text) {
    if (!reportLabel_) {
        return;
    }
    reportLabel_->setText(text);
    // The largest size at which the whole text fits the status row.
    for (double size = kLargestStatusFont; size >= kSmallestStatusFont; --size) {
        // Sizes 17, 16 and so on down to 11 are tried; the first whose wrapped height fits in 40
        // points is kept. If none fits, the text stays at 11 points.
        reportLabel_->setFont(Font::systemFontOfSize(size));
        if (reportLabel_->sizeThatFits(QSizeF(kStatusFrame.width(), 0)).height() <=
            kStatusFrame.height()) {
            break;
        }
    }
}

void DropboxViewController::uploadFileAt(qsizetype index) {
    // The index must be valid for files_. The file goes to the remote root "/" from the data
    // folder joined with its name.
    const QString name = files_.at(index);
    restClient()->uploadFile(name, QStringLiteral("/"), QString(),
                             QStringLiteral("%1/%2").arg(VelmoraLogger::docsPath(), name));
}

void DropboxViewController::startUploading() {
    if (closed_) {
        return;
    }
    if (files_.isEmpty()) {
        setStatus(QStringLiteral("There is nothing to upload"));
        return;
    }
    // A counter at or past the total means every file is already up, so a repeated call starts
    // nothing.
    const auto total = static_cast<int>(files_.size());
    if (uploading_ || alreadyUploaded_ >= total) {
        return;
    }
    // Any trouble views and Relink are cleared before the upload begins.
    showTrouble(QString(), QUrl(), false);
    uploading_ = true;
    shouldStop_ = false;
    // Zip mode sends "<fileName_>.zip" directly, the same name that viewDidLoad put in files_.
    if (uploadZIP_) {
        setStatus(QStringLiteral("Uploading the zip file"));
        VelmoraLogger::log(QStringLiteral("Going to upload zip file"), Severity::Info);
        VelmoraLogger::log(fileName_, Severity::Info);
        restClient()->uploadFile(
            QStringLiteral("%1.zip").arg(fileName_), QStringLiteral("/"), QString(),
            QStringLiteral("%1/%2.zip").arg(VelmoraLogger::docsPath(), fileName_));
        return;
    }
    // After a new link the sequence goes on where the refused upload stopped.
    const auto next = static_cast<qsizetype>(alreadyUploaded_);
    VelmoraLogger::log(QStringLiteral("Going to upload pdfs file"), Severity::Info);
    VelmoraLogger::log(files_.at(next), Severity::Dev);
    // Example: of 5 files, 2 went up before the link was refused, so the status reads "Uploading 3
    // of 5" and index 2 is sent.
    setStatus(QString::asprintf("Uploading %d of %d", static_cast<int>(next) + 1, total));
    uploadFileAt(next);
}

void DropboxViewController::uploadedFile(DropboxUploadClient*, const QString&, const QString&) {
    VelmoraLogger::log(QStringLiteral("UPLOAD OK"), Severity::Info);
    // The counter rises first, so row alreadyUploaded_ - 1 is the file just finished. Only a
    // visible cell gets its checkmark here; other rows get it from cellForRowAtIndexPath.
    ++alreadyUploaded_;
    if (auto cell = theTableView_->cellForRowAtIndexPath(
            IndexPath::indexPathForRow(static_cast<int>(alreadyUploaded_ - 1), 0))) {
        cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    }
    const auto total = static_cast<int>(files_.size());
    // Example with 3 files: after the first, the counter is 1, the status reads "Uploaded 1 of 3"
    // and index 1 is sent. A requested stop ends the chain here.
    if (alreadyUploaded_ < total && !shouldStop_) {
        setStatus(
            QString::asprintf("Uploaded %d of %d", static_cast<int>(alreadyUploaded_), total));
        uploadFileAt(static_cast<qsizetype>(alreadyUploaded_));
        return;
    }
    // Reached when every file is up or a stop was requested.
    uploading_ = false;
    if (shouldStop_) {
        setStatus(QStringLiteral("Interrupted from the user"));
        return;
    }
    setStatus(QStringLiteral("All done"));
    // The captured pointer keeps the controller alive for the 2-second timer. By then uploading_
    // is false, so dismissMe closes the screen.
    auto self = std::static_pointer_cast<DropboxViewController>(shared_from_this());
    OneShotTimer::schedule(2.0, [self] { self->dismissMe(); });
    // The parent, if one was set, is asked to start its own dismiss timer with 3.
    if (myParentViewController_) {
        myParentViewController_->startDismissTimer(3);
    }
}

void DropboxViewController::uploadFileFailedWithError(DropboxUploadClient*, const QString& error) {
    setStatus(QStringLiteral("There was an error uploading, please retry."));
    VelmoraLogger::log(error, Severity::Severe);
    // alreadyUploaded_ is not advanced, so a later startUploading sends the failed file again.
    uploading_ = false;
    // With the session still linked, only the status changes. If the link is gone on an open
    // screen, the controller registers for a new link and offers Relink.
    if (!closed_ && !CloudSession::sharedSession()->isLinked()) {
        // The service refused the link: a new one lets the sequence go on.
        waitForLink(true);
        showTrouble(QStringLiteral("Dropbox no longer accepts the link. Press Relink to link "
                                   "again; the files not yet uploaded then follow."),
                    QUrl(), true);
    }
}

void DropboxViewController::uploadProgress(DropboxUploadClient*, float progress, const QString&,
                                           const QString&) {
    // Progress belongs to the file in flight, at row alreadyUploaded_. Out-of-range rows are
    // ignored.
    const auto row = static_cast<qsizetype>(alreadyUploaded_);
    if (row >= progresses_.size()) {
        return;
    }
    // Stored so that a cell redrawn later shows the same fill.
    progresses_[row] = progress;
    if (auto cell = theTableView_->cellForRowAtIndexPath(
            IndexPath::indexPathForRow(static_cast<int>(row), 0))) {
        if (auto* bar = dynamic_cast<ProgressView*>(cell->viewWithTag(kProgressTag))) {
            bar->setProgress(progress);
        }
    }
}

void DropboxViewController::dismissMe() {
    // During an upload this only sets shouldStop_; uploadedFile then stops after the current file,
    // and a later call closes the screen.
    if (uploading_) {
        shouldStop_ = true;
        return;
    }
    // From here on no link answer starts anything on this screen.
    closed_ = true;
    // closed_ is set first so that linkFailed, relink and startUploading ignore late calls. Then
    // the registration is removed, the client stops calling this controller, and the session is
    // unlinked before the screen goes away.
    waitForLink(false);
    if (restClient_) {
        restClient_->setDelegate(nullptr);
    }
    CloudSession::sharedSession()->unlinkAll();
    dismissModalViewControllerAnimated(true);
}

// The same count is returned for any section.
int DropboxViewController::numberOfRowsInSection(TableView*, int) {
    return static_cast<int>(files_.size());
}

std::shared_ptr<TableViewCell>
DropboxViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    // A new cell gets a tagged progress bar at (20, 30), 260 by 10. A reused cell keeps its bar,
    // and only its text, fill and accessory are reset.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kUploadFileCell);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, kUploadFileCell);
        auto bar =
            std::make_shared<ProgressView>(ProgressViewStyle::Default, QRectF(20, 30, 260, 10));
        bar->setTag(kProgressTag);
        cell->contentView()->addSubview(bar);
    }
    const int row = indexPath.row();
    cell->textLabel()->setText(files_.value(row));
    cell->detailTextLabel()->setText(QStringLiteral(" "));
    if (auto* bar = dynamic_cast<ProgressView*>(cell->viewWithTag(kProgressTag))) {
        bar->setProgress(progresses_.value(row, 0.0f));
    }
    // Rows before the counter are finished, so they get a checkmark; every other row gets none,
    // even in a reused cell.
    cell->setAccessoryType(row < alreadyUploaded_ ? TableViewCellAccessoryType::Checkmark
                                                  : TableViewCellAccessoryType::None);
    return cell;
}
