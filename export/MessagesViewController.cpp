/*
 * Builds the export options screen in code, takes a snapshot of its switches, dates and
 * conversation lists when Generate is tapped, and hands that snapshot and a job to the screen's
 * ExportWorker. The worker's observer calls then drive the progress bar, report label, spinner and
 * delivery sheet, and the delivery steps are passed to ExportDelivery. The generating flag ties
 * these together: startGeneration sets it, and a refused start or exportStopped clears it. While
 * it is set, both Generate and Cancel do nothing. loadView has to run before startGeneration,
 * because startGeneration uses the controls loadView creates.
 */
#include "export/MessagesViewController.h"

#include "engine/ExportWorker.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/MixedExportJob.h"
#include "export/AdvancedOptionsViewController.h"
#include "export/ExportDelivery.h"
#include "export/TimeIntervalViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/LocalTime.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/OneShotTimer.h"
#include "platform/foundation/UnfinishedFiles.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

#include <QVersionNumber>
#include <algorithm>

namespace {
// The same identifier is used for dequeuing and for creating option cells, so option rows share
// recycled cells.
const QString kOptionsCell = QStringLiteral("ExportOptionsCell");

// The switch states are stored here as "1" or "0" text, and cellForRowAtIndexPath reads them back.
VelmoraPreferences* preferences() {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
}

// Deletes the data folder's entries whose names end with one of the suffixes (case-sensitive),
// and the unfinished files a killed run left behind.
void deleteGeneratedFiles(const QStringList& suffixes) {
    const QString folder = VelmoraLogger::docsPath();
    for (const QString& name : FileManager::contentsOfDirectory(folder)) {
        // Unfinished files are removed whatever the suffixes are, and continue keeps them from
        // being checked again.
        if (UnfinishedFiles::isTemporaryName(name)) {
            FileManager::removeItem(QStringLiteral("%1/%2").arg(folder, name));
            continue;
        }
        for (const QString& suffix : suffixes) {
            if (name.endsWith(suffix, Qt::CaseSensitive)) {
                FileManager::removeItem(QStringLiteral("%1/%2").arg(folder, name));
                // The break makes an entry that matches two suffixes get removed only once.
                break;
            }
        }
    }
}

// Version texts compare by their numeric components ("4.3.5" is below "5.0").
bool versionBelow(const QString& version, const QString& other) {
    return QVersionNumber::compare(QVersionNumber::fromString(version),
                                   QVersionNumber::fromString(other)) < 0;
}

// Does nothing without an application object. Generate turns the idle timer off, and exportFailed
// and exportDelivered turn it back on.
void setIdleTimerDisabled(bool disabled) {
    if (Application* application = Application::sharedApplication()) {
        application->setIdleTimerDisabled(disabled);
    }
}

} // namespace

// Missing lists become empty ones. The worker and the delivery are created here, so both exist
// before any Generate, and the delivery keeps a reference to this screen.
MessagesViewController::MessagesViewController(std::optional<IdentifierList> gids,
                                               std::optional<IdentifierList> guids)
    : gids_(gids ? std::move(*gids) : IdentifierList()),
      guids_(guids ? std::move(*guids) : IdentifierList()),
      worker_(std::make_shared<ExportWorker>()),
      delivery_(std::make_unique<ExportDelivery>(*this)) {
    deleteGeneratedFiles({QStringLiteral(".pdf"), QStringLiteral(".zip")});
}

// Clearing before the reset empties the list for any other holder that still shares the pointer.
MessagesViewController::~MessagesViewController() {
    if (allDataArray) {
        allDataArray->clear();
    }
    allDataArray.reset();
}

// Works only when the screen is owned by a std::shared_ptr, because shared_from_this has no owner
// to share otherwise.
std::shared_ptr<MessagesViewController> MessagesViewController::self() {
    return std::static_pointer_cast<MessagesViewController>(shared_from_this());
}

QString MessagesViewController::translation(const QString& key) {
    return VelmoraLocalization::sharedInstance()->translationFor(key);
}

void MessagesViewController::loadView() {
    // This font size goes into the settings at Generate. exportResulted may replace it with the
    // value the run posts back, and the next Generate then hands on that value.
    members_.size = 14.0f;
    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    setView(root);
    const QString version = Device::systemVersion();
    VelmoraLogger::log(version, Severity::Info);
    // For example, "4.3" is below "5.0", so an older system gets the group-table colour here and
    // on the options table.
    const bool beforeFive = versionBelow(version, QStringLiteral("5.0"));
    root->setBackgroundColor(beforeFive ? Color::groupTableViewBackgroundColor()
                                        : Color::underPageBackgroundColor());
    // The lower controls are placed up from the bottom edge. With h = 460, the progress bar sits
    // at y 420, the Generate button at 370, and the report label and spinner at 320.
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    reportLabel = std::make_shared<Label>(QRectF(20, h - 140, w - 100, 40));
    reportLabel->setLineBreakMode(LineBreakMode::WordWrap);
    reportLabel->setNumberOfLines(0);
    reportLabel->setFont(Font::fontWithName(QStringLiteral("Helvetica-Neue"), 18));
    reportLabel->setBackgroundColor(Color::clearColor());
    reportLabel->setTextAlignment(TextAlignment::Center);
    reportLabel->setContentMode(ContentMode::ScaleAspectFit);
    root->addSubview(reportLabel);

    // The bar spans y 20 to 64, and the options table starts at y 64, right below it.
    titleBar = std::make_shared<NavigationBar>(QRectF(0, 20, w, 44));
    auto item = std::make_shared<NavigationItem>(translation(QStringLiteral("MTITLE")));
    titleBar->pushNavigationItem(item, false);
    titleBar->setDelegate(this);
    titleBar->setTintColor(Color(0.0, 0.3, 0.8, 0.5));
    // Cancel calls dismissMe, which does nothing while an export runs.
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        translation(QStringLiteral("Cancel")), BarButtonItemStyle::Done, this,
        &MessagesViewController::dismissMe));
    root->addSubview(titleBar);

    progressBar =
        std::make_shared<ProgressView>(ProgressViewStyle::Default, QRectF(20, h - 40, w - 40, 20));
    progressBar->setProgress(0);
    root->addSubview(progressBar);

    sendButton2 = Button::buttonWithType(ButtonType::RoundedRect);
    sendButton2->setTitle(translation(QStringLiteral("Generate")), ControlState::Normal);
    sendButton2->addTarget(this, &MessagesViewController::startGeneration,
                           ControlEvent::TouchUpInside);
    sendButton2->setFrame(QRectF(20, h - 90, w - 40, 40));
    root->addSubview(sendButton2);

    // Starts cleared, so the first Generate and Cancel are accepted.
    generating = false;

    girandola = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge,
                                                        QRectF(w - 50, h - 140, 40, 40));
    girandola->setBackgroundColor(Color::clearColor());
    root->addSubview(girandola);

    optionsTableView =
        std::make_shared<TableView>(QRectF(5, 64, w - 10, 270), TableViewStyle::Grouped);
    optionsTableView->setScrollEnabled(false);
    optionsTableView->setDelegate(this);
    optionsTableView->setDataSource(this);
    if (beforeFive) {
        optionsTableView->setBackgroundColor(Color::groupTableViewBackgroundColor());
    } else {
        optionsTableView->setBackgroundColor(Color::underPageBackgroundColor());
        // Only version texts starting with 6, 7 or 8 have the table's background view removed.
        if (version.startsWith(u'6') || version.startsWith(u'7') || version.startsWith(u'8')) {
            optionsTableView->setBackgroundView(nullptr);
        }
    }
    root->addSubview(optionsTableView);

    mixChronologically = std::make_shared<Switch>();
    exportImages = std::make_shared<Switch>();
    zipCompress = std::make_shared<Switch>();
    // Each switch is sized to fit and then placed with its right edge at x 280, y 5; a switch 79
    // wide lands at x 201. None is added to the root view, because they become the accessory views
    // of rows 0, 2 and 3.
    for (const auto& control : {mixChronologically, exportImages, zipCompress}) {
        control->sizeToFit();
        const QSizeF fitted = control->frame().size();
        control->setFrame(QRectF(280 - fitted.width(), 5, fitted.width(), fitted.height()));
    }
}

void MessagesViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    VelmoraLogger::log(QStringLiteral("MessagesViewController didLoad"), Severity::Dev);
}

bool MessagesViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void MessagesViewController::dismissMe() {
    if (generating) {
        return;
    }
    dismissModalViewControllerAnimated(true);
}

void MessagesViewController::startGeneration() {
    // A second tap while the flag is set, or while the worker still runs, is ignored.
    if (generating || worker_->isRunning()) {
        return;
    }
    // The button stays locked through the run, and exportFailed unlocks it again.
    sendButton2->setUserInteractionEnabled(false);
    if (exportImages->isOn()) {
        VelmoraLogger::log(QStringLiteral("Going to export images"), Severity::Dev);
    }
    if (zipCompress->isOn()) {
        VelmoraLogger::log(QStringLiteral("Compressing"), Severity::Dev);
    }
    // These values are written as "1" or "0" so that rows 2 and 3 restore their switches from
    // them.
    preferences()->writeValue(QString::number(exportImages->isOn() ? 1 : 0),
                              QStringLiteral("exportImages"));
    preferences()->writeValue(QString::number(zipCompress->isOn() ? 1 : 0),
                              QStringLiteral("zipCompress"));
    // Only .pdf files and unfinished files are deleted here. .zip files are not removed at this
    // point.
    deleteGeneratedFiles({QStringLiteral(".pdf")});
    optionsTableView->setUserInteractionEnabled(false);
    progressBar->setProgress(0);
    girandola->startAnimating();
    setIdleTimerDisabled(true);
    reportLabel->setText(translation(QStringLiteral("INFO1")));

    // This snapshot has to come before loadMessagesForAddress, because a subclass reads
    // exportSettings_.mixChronologically there and startWorker hands exportSettings_ to the
    // worker. The dates become local wall-clock seconds, and 0 stands for no day.
    exportSettings_ = ExportSettings{gids_,
                                     guids_,
                                     mixChronologically->isOn(),
                                     exportImages->isOn(),
                                     zipCompress->isOn(),
                                     dateSelector,
                                     rangeSeconds(fromDate_),
                                     rangeSeconds(toDate_),
                                     QString(),
                                     members_.size};
    // The flag is set before the worker starts, and startWorker clears it again if the start is
    // refused.
    generating = true;
    // Each run gets a fresh, empty list.
    allDataArray = std::make_shared<QList<MessageRecord>>();
    loadMessagesForAddress();
}

void MessagesViewController::startWorker(std::shared_ptr<ExportJob> job) {
    // When the worker refuses to start, generating is cleared, so dismissMe works again.
    if (!worker_->start(exportSettings_, std::move(job), self())) {
        generating = false;
    }
}

void MessagesViewController::interruptRunningExports() {
    ExportWorker::interruptRunning();
}

// The base screen's job puts every chosen conversation on one time line.
void MessagesViewController::loadMessagesForAddress() {
    startWorker(std::make_shared<MixedExportJob>());
}

bool MessagesViewController::zipOn() const {
    return zipCompress->isOn();
}

QRectF MessagesViewController::generateButtonFrame() const {
    return sendButton2->frame();
}

void MessagesViewController::exportProgressed(float fraction) {
    updateProgressBar(fraction);
}

void MessagesViewController::exportReported(const QString& text) {
    reportLabel->setText(text);
}

void MessagesViewController::exportResulted(const ExportMembers& members) {
    // The whole set of results replaces the previous run's, including size.
    members_ = members;
}

void MessagesViewController::exportStopped(bool stillSpinning) {
    generating = false;
    // When stillSpinning is true, the spinner keeps animating.
    if (!stillSpinning) {
        girandola->stopAnimating();
    }
}

void MessagesViewController::exportFailed(const QString& message) {
    // The report text is cleared so the alert is the only account of the failure.
    reportLabel->setText(QString());
    // The user may mend the cause and generate again.
    sendButton2->setUserInteractionEnabled(true);
    optionsTableView->setUserInteractionEnabled(true);
    auto alert = std::make_shared<AlertView>(QStringLiteral("Export failed"), message, nullptr,
                                             QStringLiteral("OK"));
    alert->show();
    setIdleTimerDisabled(false);
}

void MessagesViewController::exportDelivered(qint64 messages, const QString& sheetTitle,
                                             bool sheetFromGenerateButton, bool zip) {
    // The Send button is added only when the bar has a top item.
    if (auto item = titleBar->topItem()) {
        item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
            translation(QStringLiteral("Send")), BarButtonItemStyle::Done, this,
            &MessagesViewController::sendAttachment));
    }
    // With zip on, the report text is left as the run set it.
    if (!zip) {
        reportLabel->setText(QString());
    }
    // Kept for the delivery, which reports this count.
    exportedMessages_ = messages;
    auto root = view();
    // A screen closed in the meantime offers nothing.
    if (root->window() != nullptr) {
        auto sheet = std::make_shared<ActionSheet>(
            sheetTitle, this, translation(QStringLiteral("Cancel")),
            translation(QStringLiteral("OPENWITH")),
            QStringList{QStringLiteral("E-Mail"), QStringLiteral("Dropbox")});
        // With a width of 320 the sheet opens from an empty rectangle. With a width of 768 and
        // sheetFromGenerateButton set, it is anchored at the Generate button's frame.
        const bool narrow = root->bounds().width() < 321;
        if (narrow || !sheetFromGenerateButton) {
            sheet->showFromRect(QRectF(), root.get(), true);
        } else {
            sheet->showFromRect(sendButton2->frame(), root.get(), true);
        }
    }
    setIdleTimerDisabled(false);
}

// The run's cost is not used by this screen.
void MessagesViewController::exportEnded(const RunCost&) {
}

void MessagesViewController::didDismissWithButtonIndex(ActionSheet* actionSheet, int buttonIndex) {
    // The two overloads are told apart by parameter type: the action sheet's choice goes to the
    // delivery with its index, while any alert dismissal only signals the warning's end.
    delivery_->sheetDismissed(actionSheet, buttonIndex);
}

void MessagesViewController::didDismissWithButtonIndex(AlertView*, int) {
    delivery_->warningDismissed();
}

void MessagesViewController::presentOpenWithChoice() {
    delivery_->presentOpenWithChoice();
}

// No follow-up is needed when the open-in menu closes.
void MessagesViewController::didDismissOpenInMenu(DocumentInteractionController*) {
}

void MessagesViewController::willBeginSendingToApplication(DocumentInteractionController*,
                                                           const QString&) {
}

void MessagesViewController::didEndSendingToApplication(DocumentInteractionController*,
                                                        const QString&) {
}

void MessagesViewController::sendAttachment() {
    delivery_->sendAttachment();
}

void MessagesViewController::didFinishWithResult(MailComposeViewController* controller,
                                                 MailComposeResult, const QString&) {
    delivery_->mailFinished(controller);
}

void MessagesViewController::updateProgressBar(float fraction) {
    VelmoraLogger::log(QStringLiteral("Updating progress bar"), Severity::Dev);
    progressBar->setProgress(fraction, false);
}

int MessagesViewController::numberOfRowsInSection(TableView*, int) {
    // Returns five rows for every section, matching the five cases in cellForRowAtIndexPath.
    return 5;
}

QString MessagesViewController::titleForHeaderInSection(TableView*, int) {
    return translation(QStringLiteral("Options"));
}

std::shared_ptr<TableViewCell>
MessagesViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    VelmoraLogger::log(QStringLiteral("MessagesViewController cellForRow"), Severity::Dev);
    // A reused cell may still hold another row's accessory, so each row sets its accessory view
    // and type again below.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kOptionsCell);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, kOptionsCell);
    }
    cell->setBackgroundColor(Color::grayColor());
    cell->textLabel()->setBackgroundColor(Color::clearColor());
    cell->detailTextLabel()->setBackgroundColor(Color::clearColor());
    cell->textLabel()->setTextColor(Color::whiteColor());
    cell->detailTextLabel()->setTextColor(Color::whiteColor());
    cell->textLabel()->setFont(Font::systemFontOfSize(14));
    cell->detailTextLabel()->setFont(Font::systemFontOfSize(10));
    // Every row starts with selection off, and withDisclosure turns it back on for rows 1 and 4.
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);

    // Only a stored value that reads as the integer 1 turns a switch on.
    const auto storedOn = [](const char* key) {
        return MessagePdfRenderer::integerValue(
                   preferences()->valueForKey(QString::fromLatin1(key))) == 1;
    };
    const auto withSwitch = [&](const char* title, const char* subtitle,
                                const std::shared_ptr<Switch>& control) {
        cell->textLabel()->setText(translation(QString::fromLatin1(title)));
        cell->detailTextLabel()->setText(translation(QString::fromLatin1(subtitle)));
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        cell->setAccessoryView(control);
    };
    const auto withDisclosure = [&](const QString& title, const QString& subtitle) {
        cell->textLabel()->setText(title);
        cell->detailTextLabel()->setText(subtitle);
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    };
    switch (indexPath.row()) {
    case 0:
        withSwitch("MMBT", "MMBTS", mixChronologically);
        break;
    case 1:
        withDisclosure(translation(QStringLiteral("STI")), translation(QStringLiteral("STIS")));
        break;
    case 2:
        // Each time row 2 or row 3 is built, its switch takes the stored preference value.
        exportImages->setOn(storedOn("exportImages"));
        withSwitch("Export images", "Export imagesS", exportImages);
        break;
    case 3:
        zipCompress->setOn(storedOn("zipCompress"));
        withSwitch("CompressPDFs", "CompressPDFsS", zipCompress);
        break;
    case 4:
        withDisclosure(translation(QStringLiteral("Other options")), QString());
        break;
    default:
        break;
    }
    return cell;
}

void MessagesViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                     const IndexPath& indexPath) {
    // Rows 1 and 4 open their screens; every row is then deselected without animation.
    if (indexPath.row() == 1) {
        presentDateRangeScreen();
    } else if (indexPath.row() == 4) {
        presentOptionsScreen(std::make_shared<AdvancedOptionsViewController>());
    }
    tableView->deselectRowAtIndexPath(indexPath, false);
}

qint64 MessagesViewController::rangeSeconds(const QDateTime& day) {
    // Message times are shifted into local wall-clock time, so the chosen day's local midnight
    // must be too, or a zone east of UTC loses the first hours of the range.
    // A day beyond the years the clock holds bounds the range as the clock's first or last day.
    if (!day.isValid()) {
        // An invalid date means no day and gives 0.
        return 0;
    }
    // A day outside the clock's range is clamped first. When localSeconds yields no value, the
    // clamped UTC seconds are used unchanged.
    const qint64 utc =
        std::clamp(day.toSecsSinceEpoch(), LocalTime::kEarliestSeconds, LocalTime::kLatestSeconds);
    return LocalTime::localSeconds(utc).value_or(utc);
}

void MessagesViewController::presentDateRangeScreen() {
    // A new date-range screen is created each time, with this screen as its delegate.
    auto range = std::make_shared<TimeIntervalViewController>();
    range->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
    range->setDelegate(self());
    presentModalViewController(range, true);
}

void MessagesViewController::presentOptionsScreen(
    const std::shared_ptr<AdvancedOptionsViewController>& options) {
    auto container = std::make_shared<NavigationController>(options);
    // The options screen is given its own container so that it can push further screens.
    options->setNavC(container);
    presentModalViewController(container, true);
}

void MessagesViewController::setDateSelector(bool value) {
    VelmoraLogger::log(QStringLiteral("Changing date selector"), Severity::Dev);
    // The value takes effect in the settings at the next Generate.
    dateSelector = value;
}

void MessagesViewController::startDismissTimer(double seconds) {
    // The lambda holds a shared pointer, so the screen lives until the timer fires. dismissMe then
    // still refuses while an export runs.
    OneShotTimer::schedule(seconds, [screen = self()] { screen->dismissMe(); });
}

QString MessagesViewController::makeUniqueString() {
    return MessagePdfRenderer::makeUniqueString();
}
