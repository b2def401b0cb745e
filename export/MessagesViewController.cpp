#include "export/MessagesViewController.h"

#include "export/AdvancedOptionsViewController.h"
#include "engine/BackgroundZipPacker.h"
#include "export/ExportDelivery.h"
#include "engine/ExportFileNames.h"
#include "engine/ExportNameLookup.h"
#include "engine/ExportOutputCheck.h"
#include "engine/MessageDatabaseReader.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/MixedPageFiller.h"
#include "engine/MixedRecordCollection.h"
#include "engine/MixedRecordLookAhead.h"
#include "export/TimeIntervalViewController.h"
#include "engine/ZipArchiveWriter.h"
#include "platform/foundation/BackgroundThread.h"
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

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QVersionNumber>
#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

namespace {
const QString kOptionsCell = QStringLiteral("ExportOptionsCell");
// Records of a mixed-mode export made ahead of drawing, on another core.
constexpr int kMixedLookAhead = 32;

VelmoraPreferences* preferences() {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
}

// How long a quitting application waits for its export workers to drop their files.
constexpr int kInterruptWaitMs = 3000;

// The screens whose export worker runs; each is kept alive by its worker while listed.
struct RunningExports {
    std::mutex lock;
    std::vector<MessagesViewController*> screens;
};

RunningExports& runningExports() {
    // Never destroyed: a worker may still end while the process exits.
    static auto* instance = new RunningExports;
    return *instance;
}

// Deletes the data folder's entries whose names end with one of the suffixes (case-sensitive),
// and the unfinished files a killed run left behind.
void deleteGeneratedFiles(const QStringList& suffixes) {
    const QString folder = VelmoraLogger::docsPath();
    for (const QString& name : FileManager::contentsOfDirectory(folder)) {
        if (UnfinishedFiles::isTemporaryName(name)) {
            FileManager::removeItem(QStringLiteral("%1/%2").arg(folder, name));
            continue;
        }
        for (const QString& suffix : suffixes) {
            if (name.endsWith(suffix, Qt::CaseSensitive)) {
                FileManager::removeItem(QStringLiteral("%1/%2").arg(folder, name));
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

void setIdleTimerDisabled(bool disabled) {
    if (Application* application = Application::sharedApplication()) {
        application->setIdleTimerDisabled(disabled);
    }
}

// Lets the page filler draw through the screen's own (overridable) operations.
class MixedCanvas : public MixedPageFiller::Canvas {
public:
    explicit MixedCanvas(MessagesViewController& screen) : screen_(screen) {}
    float drawImage(const QImage& image, float y) override { return screen_.drawImage(image, y); }
    void drawPageNumber(qint64 pageNumber) override { screen_.drawPageNumber(pageNumber); }
    void drawBorder() override { screen_.drawBorder(); }

private:
    MessagesViewController& screen_;
};
} // namespace

MessagesViewController::MessagesViewController(std::optional<IdentifierList> gids,
                                               std::optional<IdentifierList> guids)
    : gids_(gids ? std::move(*gids) : IdentifierList()),
      guids_(guids ? std::move(*guids) : IdentifierList()),
      renderer_(std::make_unique<MessagePdfRenderer>()),
      reader_(std::make_unique<MessageDatabaseReader>()),
      nameLookup_(std::make_unique<ExportNameLookup>()),
      delivery_(std::make_unique<ExportDelivery>(*this)) {
    deleteGeneratedFiles({QStringLiteral(".pdf"), QStringLiteral(".zip")});
    // The worker draws the next file while the last one is written; finishGeneration waits.
    renderer_->setFilesEndInBackground(true);
}

MessagesViewController::~MessagesViewController() {
    // A file still being written hands itself to the zip packer, which goes first.
    renderer_->waitForFiles();
    if (allDataArray) {
        allDataArray->clear();
    }
    allDataArray.reset();
}

std::shared_ptr<MessagesViewController> MessagesViewController::self() {
    return std::static_pointer_cast<MessagesViewController>(shared_from_this());
}

QString MessagesViewController::translation(const QString& key) {
    return VelmoraLocalization::sharedInstance()->translationFor(key);
}

void MessagesViewController::loadView() {
    renderer_->setSize(14.0f);
    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    setView(root);
    const QString version = Device::systemVersion();
    VelmoraLogger::log(version, Severity::Info);
    const bool beforeFive = versionBelow(version, QStringLiteral("5.0"));
    root->setBackgroundColor(beforeFive ? Color::groupTableViewBackgroundColor()
                                        : Color::underPageBackgroundColor());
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

    titleBar = std::make_shared<NavigationBar>(QRectF(0, 20, w, 44));
    auto item = std::make_shared<NavigationItem>(translation(QStringLiteral("MTITLE")));
    titleBar->pushNavigationItem(item, false);
    titleBar->setDelegate(this);
    titleBar->setTintColor(Color(0.0, 0.3, 0.8, 0.5));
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
        if (version.startsWith(u'6') || version.startsWith(u'7') || version.startsWith(u'8')) {
            optionsTableView->setBackgroundView(nullptr);
        }
    }
    root->addSubview(optionsTableView);

    mixChronologically = std::make_shared<Switch>();
    exportImages = std::make_shared<Switch>();
    zipCompress = std::make_shared<Switch>();
    for (const auto& control : {mixChronologically, exportImages, zipCompress}) {
        control->sizeToFit();
        const QSizeF fitted = control->frame().size();
        control->setFrame(QRectF(280 - fitted.width(), 5, fitted.width(), fitted.height()));
    }

    nameLookup_->setNamesPool({});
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
    if (generating) {
        return;
    }
    sendButton2->setUserInteractionEnabled(false);
    if (exportImages->isOn()) {
        VelmoraLogger::log(QStringLiteral("Going to export images"), Severity::Dev);
    }
    if (zipCompress->isOn()) {
        VelmoraLogger::log(QStringLiteral("Compressing"), Severity::Dev);
    }
    preferences()->writeValue(QString::number(exportImages->isOn() ? 1 : 0),
                              QStringLiteral("exportImages"));
    preferences()->writeValue(QString::number(zipCompress->isOn() ? 1 : 0),
                              QStringLiteral("zipCompress"));
    renderer_->startRun();
    renderer_->setGeneratedPDFs(0);
    renderer_->setTAlreadyWritten(0);
    exportFailure_.clear();
    interrupted_ = false;
    computationStartTime = QDateTime::currentDateTime();
    deleteGeneratedFiles({QStringLiteral(".pdf")});
    optionsTableView->setUserInteractionEnabled(false);
    progressBar->setProgress(0);
    girandola->startAnimating();
    setIdleTimerDisabled(true);
    reportLabel->setText(translation(QStringLiteral("INFO1")));

    switchStates_ = {mixChronologically->isOn(), exportImages->isOn(), zipCompress->isOn()};
    renderer_->setProgressHandler([this](float fraction) { updateProgressBar(fraction); });
    listAsRunning(this, true);
    try {
        // The worker keeps the screen alive until it returns and lets it go on the interface
        // thread, where its views belong.
        BackgroundThread::start([screen = self()]() mutable {
            screen->loadMessagesForAddress();
            const MessagesViewController* done = screen.get();
            MainQueue::async([released = std::move(screen)]() mutable { released.reset(); });
            // Only now: a quitting application lets the screen go before its views do.
            listAsRunning(done, false);
        });
    } catch (const std::exception& e) {
        listAsRunning(this, false);
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
}

void MessagesViewController::listAsRunning(const MessagesViewController* screen, bool running) {
    RunningExports& exports = runningExports();
    std::lock_guard guard(exports.lock);
    std::erase(exports.screens, screen);
    if (running) {
        exports.screens.push_back(const_cast<MessagesViewController*>(screen));
    }
}

void MessagesViewController::interruptRunningExports() {
    RunningExports& exports = runningExports();
    std::vector<std::shared_ptr<MessagesViewController>> stopped;
    {
        std::lock_guard guard(exports.lock);
        for (MessagesViewController* screen : exports.screens) {
            screen->interrupted_ = true;
            screen->renderer_->stop();
            stopped.push_back(screen->self());
        }
    }
    if (stopped.empty()) {
        return;
    }
    // A stopped worker drops its open file and ends soon; the interface thread keeps serving
    // it meanwhile, as it may wait for a hand-over.
    const QDeadlineTimer deadline(kInterruptWaitMs);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard guard(exports.lock);
            if (exports.screens.empty()) {
                break;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The screens the workers let go of are released while their views still stand.
    QCoreApplication::processEvents();
    // What a worker still writes goes now, and no file is begun any more.
    QStringList removed = UnfinishedFiles::abandonAll();
    for (const auto& screen : stopped) {
        removed += screen->renderer_->droppedFiles();
    }
    for (QString& path : removed) {
        path = QFileInfo(path).fileName();
    }
    removed.removeDuplicates();
    VelmoraLogger::log(
        removed.isEmpty()
            ? QStringLiteral("Export interrupted: the application quit before the export ended")
            : QStringLiteral("Export interrupted: the application quit before the export ended; "
                             "the unfinished %1 removed")
                  .arg(removed.join(QStringLiteral(", ")) +
                       (removed.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))),
        Severity::Severe);
}

void MessagesViewController::loadMessagesForAddress() {
    if (generating) {
        return;
    }
    generating = true;
    allDataArray = std::make_shared<QList<MessageRecord>>();

    MessageDatabaseReader::Options options;
    options.exportImages = switchStates_.exportImages;
    options.dateSelector = dateSelector;
    options.fromDate = rangeSeconds(fromDate_);
    options.toDate = rangeSeconds(toDate_);
    reader_->setOptions(options);

    // The run logs several entries per record; they reach the file in large writes.
    VelmoraLogger::BufferedScope buffered;
    VelmoraLogger::log(QStringLiteral("Opening SMS DB"), Severity::Info);
    MixedRecordCollection collection(*reader_,
                                     [this](const QString& address) { return getName(address); });
    qint64 total = 0;
    if (reader_->open(MessageDatabaseReader::databasePath())) {
        total = collection.count(gids_, guids_);
    }
    VelmoraLogger::log(QStringLiteral("MIXED MODE"), Severity::Info);
    // Progress counts records (a picture is one); what the user reads counts messages, as the
    // delivery sheet does.
    renderer_->setTotalMessages(total);
    VelmoraLogger::log(QStringLiteral("Extracted numbers, going to extract %1 messages").arg(total),
                       Severity::Info);
    auto screen = self();
    MainQueue::async([screen, messages = collection.messages()] {
        screen->reportLabel->setText(
            QStringLiteral("You are going to send %1 messages, please wait while I generate the "
                           "PDF...")
                .arg(messages));
    });
    if (total == 0) {
        reader_->close();
        generating = false;
        MainQueue::async([screen] { screen->girandola->stopAnimating(); });
        VelmoraLogger::log(QStringLiteral("ALL DATA ARRAY IS NILL"), Severity::Severe);
        computationStartTime = QDateTime();
        // Nothing to deliver: said, not left waiting, and Generate can be tapped again.
        reportExportFailure(
            translation(dateSelector ? QStringLiteral("NOMSGRANGE") : QStringLiteral("NOMSG")));
        MainQueue::async([] { setIdleTimerDisabled(false); });
        return;
    }

    beginZipPacking();
    renderer_->loadColors();
    renderer_->setExtractionCounter(0);
    MixedCanvas canvas(*this);
    {
        // The database is read on the look-ahead's thread until the time line ends.
        MixedRecordLookAhead ahead([&] { return collection.next(); }, kMixedLookAhead);
        mixedFiller_ =
            std::make_unique<MixedPageFiller>(*renderer_, canvas, [&] { return ahead.next(); });
        mixedFiller_->setPictureLoader([&](const QString& path) { return ahead.picture(path); });
        while (!renderer_->isStopped() && mixedFiller_->hasRecords()) {
            generatePDFWithFilePath(ExportFileNames::pdfPath(renderer_->generatedPDFs()));
            VelmoraLogger::log(QStringLiteral("Generating:"), Severity::Dev);
            VelmoraLogger::log(ExportFileNames::pdfPath(renderer_->generatedPDFs()), Severity::Dev);
        }
        mixedFiller_.reset();
    }
    reader_->close();
    // The sheet reports the messages drawn, as the streaming run's does: `total` also counts
    // picture records.
    finishGeneration(renderer_->extractionCounter(), false);
}

void MessagesViewController::generatePDFWithFilePath(const QString& path) {
    if (mixedFiller_) {
        mixedFiller_->generatePDFWithFilePath(path);
    }
}

void MessagesViewController::drawText() {
    if (mixedFiller_) {
        mixedFiller_->drawText();
    }
}

void MessagesViewController::beginZipPacking() {
    renderer_->waitForFiles();
    renderer_->setFileEndedHandler({});
    zipPacker_.reset();
    if (switchStates_.zipCompress) {
        zipPacker_ = std::make_unique<BackgroundZipPacker>(VelmoraLogger::docsPath());
        renderer_->setFileEndedHandler(
            [packer = zipPacker_.get()](const QString& path) { packer->fileFinished(path); });
    }
}

void MessagesViewController::finishGeneration(qint64 messages, bool sheetFromGenerateButton) {
    // Nothing reads a file, nor is the run over, before every file is written whole.
    renderer_->waitForFiles();
    // The first file that could not be written whole stopped the run; only the files before it
    // are left.
    const QString unwritten = renderer_->firstFailure();
    if (exportFailure_.isEmpty()) {
        exportFailure_ = unwritten;
    }
    renderer_->setFileEndedHandler({});
    std::unique_ptr<BackgroundZipPacker> packer = std::move(zipPacker_);
    if (interrupted_) {
        // The application is quitting: it says so in the log once the workers are done.
        packer.reset();
        generating = false;
        return;
    }
    VelmoraLogger::log(QStringLiteral("Finalizing"), Severity::Dev);
    auto screen = self();
    MainQueue::async([screen, messages] {
        screen->reportLabel->setText(
            QStringLiteral("You are going to send %1 messages, please wait while I generate the "
                           "PDF...")
                .arg(messages));
    });
    generating = false;
    MainQueue::async([screen] { screen->girandola->stopAnimating(); });

    // A failure is never reported as success: without the files the delivery ways hand on, the
    // user is told why instead of being offered the sheet.
    QString failure = exportFailure_.isEmpty()
                          ? ExportOutputCheck::failureReason(renderer_->generatedPDFs(), false,
                                                             computationStartTime)
                          : exportFailure_;
    // The "Send" button reads the zip, so it comes only once the zip is closed.
    if (failure.isEmpty() && switchStates_.zipCompress) {
        ZipArchiveWriter zip;
        if (packer) {
            packer->finish();
        }
        if (zip.open(ExportFileNames::zipPath())) {
            for (qint64 n = 0; n < renderer_->generatedPDFs(); ++n) {
                if (packer) {
                    packer->addTo(zip, ExportFileNames::pdfPath(n),
                                  ExportFileNames::pdfFileName(n));
                } else {
                    zip.addFile(ExportFileNames::pdfPath(n), ExportFileNames::pdfFileName(n));
                }
            }
            zip.close();
        }
        failure = ExportOutputCheck::failureReason(renderer_->generatedPDFs(), true,
                                                   computationStartTime);
    }
    // Its deflated data go now, not after the sheet is up.
    packer.reset();
    if (!failure.isEmpty()) {
        reportExportFailure(failure, unwritten.isEmpty() ? 0 : renderer_->filesWrittenWhole());
        computationStartTime = QDateTime();
        MainQueue::async([] { setIdleTimerDisabled(false); });
        return;
    }
    MainQueue::async([screen] {
        if (auto item = screen->titleBar->topItem()) {
            item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
                translation(QStringLiteral("Send")), BarButtonItemStyle::Done, screen.get(),
                &MessagesViewController::sendAttachment));
        }
    });
    if (!switchStates_.zipCompress) {
        MainQueue::async([screen] { screen->reportLabel->setText(QString()); });
    }

    const auto seconds = static_cast<float>(
        static_cast<double>(computationStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0);
    VelmoraLogger::log(
        QString::asprintf("Generation took %f seconds", static_cast<double>(seconds)),
        Severity::Info);
    computationStartTime = QDateTime();
    VelmoraLogger::log(filesLine(renderer_->generatedPDFs(), switchStates_.zipCompress),
                       Severity::Info);

    renderer_->setIMsgRecColor(QColor());
    renderer_->setIMsgSentColor(QColor());
    renderer_->setSmsRecColor(QColor());
    renderer_->setSmsSentColor(QColor());

    const QString title = QStringLiteral("%1 %2 %3")
                              .arg(translation(QStringLiteral("INFO2")))
                              .arg(messages)
                              .arg(translation(QStringLiteral("INFO3")));
    exportedMessages_ = messages;
    MainQueue::async([screen, title, sheetFromGenerateButton] {
        auto view = screen->view();
        // A screen closed in the meantime offers nothing.
        if (view->window() == nullptr) {
            return;
        }
        auto sheet = std::make_shared<ActionSheet>(
            title, screen.get(), translation(QStringLiteral("Cancel")),
            translation(QStringLiteral("OPENWITH")),
            QStringList{QStringLiteral("E-Mail"), QStringLiteral("Dropbox")});
        const bool narrow = view->bounds().width() < 321;
        if (narrow || !sheetFromGenerateButton) {
            sheet->showFromRect(QRectF(), view.get(), true);
        } else {
            sheet->showFromRect(screen->sendButton2->frame(), view.get(), true);
        }
    });
    MainQueue::async([] { setIdleTimerDisabled(false); });
}

void MessagesViewController::setExportFailure(const QString& reason) {
    exportFailure_ = reason;
}

QString MessagesViewController::filesLine(qint64 pdfs, bool zip) {
    QString files = pdfs == 1 ? ExportFileNames::pdfFileName(0)
                              : QStringLiteral("%1 to %2")
                                    .arg(ExportFileNames::pdfFileName(0),
                                         ExportFileNames::pdfFileName(pdfs - 1));
    if (zip) {
        files += QStringLiteral(" and ") + QFileInfo(ExportFileNames::zipPath()).fileName();
    }
    return QStringLiteral("Export written: %1 in the folder %2")
        .arg(files, QDir::cleanPath(QFileInfo(VelmoraLogger::docsPath()).absoluteFilePath()));
}

void MessagesViewController::reportExportFailure(const QString& reason, qint64 filesWritten) {
    const QString folder = VelmoraLogger::docsPath();
    const QString message =
        filesWritten > 0 ? translation(QStringLiteral("EXPSTOP"))
                               .arg(filesWritten)
                               .arg(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), reason)
                         : ExportOutputCheck::alertMessage(folder, reason);
    VelmoraLogger::log(filesWritten > 0 ? QStringLiteral("Export failed: %1; %2 files were written "
                                                         "whole before it")
                                              .arg(reason)
                                              .arg(filesWritten)
                                        : QStringLiteral("Export failed: %1").arg(reason),
                       Severity::Severe);
    MainQueue::async([screen = self(), message] {
        screen->reportLabel->setText(QString());
        // The user may mend the cause and generate again.
        screen->sendButton2->setUserInteractionEnabled(true);
        screen->optionsTableView->setUserInteractionEnabled(true);
        auto alert = std::make_shared<AlertView>(QStringLiteral("Export failed"), message, nullptr,
                                                 QStringLiteral("OK"));
        alert->show();
    });
}

void MessagesViewController::didDismissWithButtonIndex(ActionSheet* actionSheet, int buttonIndex) {
    delivery_->sheetDismissed(actionSheet, buttonIndex);
}

void MessagesViewController::didDismissWithButtonIndex(AlertView*, int) {
    delivery_->warningDismissed();
}

void MessagesViewController::presentOpenWithChoice() {
    delivery_->presentOpenWithChoice();
}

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

void MessagesViewController::drawBorder() {
    renderer_->drawBorder();
}

void MessagesViewController::drawLine() {
    renderer_->drawLine();
}

float MessagesViewController::drawImage(const QImage& image, float y) {
    return renderer_->drawImage(image, y);
}

void MessagesViewController::drawPageNumber(qint64 pageNumber) {
    renderer_->drawPageNumber(pageNumber);
}

void MessagesViewController::updateProgressBar(float fraction) {
    VelmoraLogger::log(QStringLiteral("Updating progress bar"), Severity::Dev);
    progressBar->setProgress(fraction, false);
}

int MessagesViewController::numberOfRowsInSection(TableView*, int) {
    return 5;
}

QString MessagesViewController::titleForHeaderInSection(TableView*, int) {
    return translation(QStringLiteral("Options"));
}

std::shared_ptr<TableViewCell>
MessagesViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    VelmoraLogger::log(QStringLiteral("MessagesViewController cellForRow"), Severity::Dev);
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
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);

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
        return 0;
    }
    const qint64 utc =
        std::clamp(day.toSecsSinceEpoch(), LocalTime::kEarliestSeconds, LocalTime::kLatestSeconds);
    return LocalTime::localSeconds(utc).value_or(utc);
}

void MessagesViewController::presentDateRangeScreen() {
    auto range = std::make_shared<TimeIntervalViewController>();
    range->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
    range->setDelegate(self());
    presentModalViewController(range, true);
}

void MessagesViewController::presentOptionsScreen(
    const std::shared_ptr<AdvancedOptionsViewController>& options) {
    auto container = std::make_shared<NavigationController>(options);
    options->setNavC(container);
    presentModalViewController(container, true);
}

void MessagesViewController::setDateSelector(bool value) {
    VelmoraLogger::log(QStringLiteral("Changing date selector"), Severity::Dev);
    dateSelector = value;
}

QString MessagesViewController::oldGetNameFromAddress(const QString& address) {
    return nameLookup_->oldGetNameFromAddress(address);
}

QString MessagesViewController::getNameFromAddress(const QString& address) {
    return nameLookup_->getNameFromAddress(address);
}

qint64 MessagesViewController::indexOfNameInPoolForAddress(const QString& address) const {
    return nameLookup_->indexOfNameInPoolForAddress(address);
}

QString MessagesViewController::getName(const QString& address) {
    return nameLookup_->getName(address);
}

void MessagesViewController::startDismissTimer(double seconds) {
    OneShotTimer::schedule(seconds, [screen = self()] { screen->dismissMe(); });
}

QList<MessagesViewController::MessageRecord> MessagesViewController::namesPool() const {
    return nameLookup_->namesPool();
}

void MessagesViewController::setNamesPool(const QList<MessageRecord>& namesPool) {
    nameLookup_->setNamesPool(namesPool);
}

QString MessagesViewController::makeUniqueString() {
    return MessagePdfRenderer::makeUniqueString();
}

qint64 MessagesViewController::alreadyWritten() const {
    return renderer_->alreadyWritten();
}
qint64 MessagesViewController::tAlreadyWritten() const {
    return renderer_->tAlreadyWritten();
}
qint64 MessagesViewController::totalMessages() const {
    return renderer_->totalMessages();
}
qint64 MessagesViewController::generatedPDFs() const {
    return renderer_->generatedPDFs();
}
QColor MessagesViewController::iMsgRecColor() const {
    return renderer_->iMsgRecColor();
}
QColor MessagesViewController::iMsgSentColor() const {
    return renderer_->iMsgSentColor();
}
QColor MessagesViewController::smsRecColor() const {
    return renderer_->smsRecColor();
}
QColor MessagesViewController::smsSentColor() const {
    return renderer_->smsSentColor();
}
std::optional<QList<MessagesViewController::MessageRecord>>
MessagesViewController::nameAndAddress() const {
    return nameLookup_->nameAndAddress();
}
float MessagesViewController::size() const {
    return renderer_->size();
}
std::int32_t MessagesViewController::textAlignment() const {
    return renderer_->textAlignment();
}
