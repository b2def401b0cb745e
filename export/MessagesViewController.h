#pragma once

#include "engine/ExportObserver.h"
#include "engine/ExportSettings.h"
#include "export/ExportDeliveryHost.h"
#include "export/TimeIntervalViewControllerDelegate.h"
#include "export/TimerDismisser.h"
#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/openin/DocumentInteractionControllerDelegate.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/NavigationBarDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class ActivityIndicatorView;
class AdvancedOptionsViewController;
class Button;
class DocumentInteractionController;
class ExportDelivery;
class ExportJob;
class ExportWorker;
class Label;
class MailComposeViewController;
class NavigationBar;
class ProgressView;
class Switch;
class TableView;

// The export screen's base: the options, the Generate button, progress, the report text and the
// state of one export. Never shown by itself; the SMS and iMessage screen and the WhatsApp
// screen derive from it.
//
// The export itself is the engine's: Generate hands the settings and the screen's job to the
// screen's export worker, which draws, names and counts on its own thread with members of its
// own and reports back through the ExportObserver calls, on the interface thread. The members
// below are the screen's copies: inputs handed to the worker at Generate, results it posts back
// before its end steps. Everything here runs on the interface thread.
class MessagesViewController : public ViewController,
                               public MailComposeViewControllerDelegate,
                               public TextFieldDelegate,
                               public TableViewDelegate,
                               public TableViewDataSource,
                               public TimeIntervalViewControllerDelegate,
                               public ActionSheetDelegate,
                               public AlertViewDelegate,
                               public DocumentInteractionControllerDelegate,
                               public NavigationBarDelegate,
                               public TimerDismisser,
                               public ExportDeliveryHost,
                               public ExportObserver {
public:
    using MessageRecord = QMap<QString, QString>;
    using IdentifierList = QList<QStringList>;

    // The two identifier lists of the chosen conversations (missing lists become empty ones).
    // Deletes the ".pdf" and ".zip" files an earlier export left in the data folder.
    MessagesViewController(std::optional<IdentifierList> gids, std::optional<IdentifierList> guids);
    ~MessagesViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    // Closes the screen, except while an export runs.
    void dismissMe() override;
    // Generate: locks the button and the options, takes the settings and starts the export.
    void startGeneration();
    // Hands the screen's export job to the export worker. Here: the mixed-mode run, every chosen
    // conversation on one time line.
    virtual void loadMessagesForAddress();

    // The delivery sheet and its follow-ups.
    void didDismissWithButtonIndex(ActionSheet* actionSheet, int buttonIndex) override;
    void didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;
    void presentOpenWithChoice() override;
    void sendAttachment() override;
    void didDismissOpenInMenu(DocumentInteractionController* controller) override;
    void willBeginSendingToApplication(DocumentInteractionController* controller,
                                       const QString& application) override;
    void didEndSendingToApplication(DocumentInteractionController* controller,
                                    const QString& application) override;
    void didFinishWithResult(MailComposeViewController* controller, MailComposeResult result,
                             const QString& error) override;

    // Interface thread: the progress bar to the fraction.
    void updateProgressBar(float fraction);

    // The delivery's view of the screen.
    ViewController& deliveryScreen() override { return *this; }
    ActionSheetDelegate* sheetDelegate() override { return this; }
    AlertViewDelegate* warningDelegate() override { return this; }
    MailComposeViewControllerDelegate* mailDelegate() override { return this; }
    DocumentInteractionControllerDelegate* openInDelegate() override { return this; }
    std::shared_ptr<TimerDismisser> uploadParent() override { return self(); }
    bool zipOn() const override;
    QRectF generateButtonFrame() const override;

    // What the export worker reports (interface thread).
    void exportProgressed(float fraction) override;
    void exportReported(const QString& text) override;
    void exportResulted(const ExportMembers& members) override;
    void exportStopped(bool stillSpinning) override;
    void exportFailed(const QString& message) override;
    void exportDelivered(qint64 messages, const QString& sheetTitle, bool sheetFromGenerateButton,
                         bool zip) override;
    void exportEnded(const RunCost& cost) override;

    // The options table.
    int numberOfRowsInSection(TableView* tableView, int section) override;
    QString titleForHeaderInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // The date range.
    void setDateSelector(bool dateSelector) override;
    void setFromDate(const QDateTime& fromDate) override { fromDate_ = fromDate; }
    void setToDate(const QDateTime& toDate) override { toDate_ = toDate; }
    QDateTime fromDate() const { return fromDate_; }
    QDateTime toDate() const { return toDate_; }

    // Closes the screen after the interval (seconds), unless an export runs then.
    void startDismissTimer(double seconds) override;

    // The application quits: every running export stops, its unfinished files are removed and
    // the log says the run was interrupted. Interface thread; returns once the workers are done
    // (or after a few seconds).
    static void interruptRunningExports();

    const IdentifierList& gids() const { return gids_; }
    void setGids(const IdentifierList& gids) { gids_ = gids; }
    const IdentifierList& guids() const { return guids_; }
    void setGuids(const IdentifierList& guids) { guids_ = guids; }
    std::shared_ptr<DocumentInteractionController> ic() const { return ic_; }
    void setIc(std::shared_ptr<DocumentInteractionController> ic) override { ic_ = std::move(ic); }

    static QString makeUniqueString();

    // The export's members as the last run left them (`size` is handed to the next one).
    qint64 alreadyWritten() const { return members_.alreadyWritten; }
    qint64 tAlreadyWritten() const { return members_.tAlreadyWritten; }
    qint64 totalMessages() const { return members_.totalMessages; }
    // The messages the last export drew: the number its delivery sheet reports.
    qint64 exportedMessages() const override { return exportedMessages_; }
    qint64 generatedPDFs() const override { return members_.generatedPDFs; }
    QColor iMsgRecColor() const { return members_.iMsgRecColor; }
    QColor iMsgSentColor() const { return members_.iMsgSentColor; }
    QColor smsRecColor() const { return members_.smsRecColor; }
    QColor smsSentColor() const { return members_.smsSentColor; }
    float size() const { return members_.size; }
    std::int32_t textAlignment() const { return members_.textAlignment; }

    // The interface elements, for the generators and for tests that drive the screen.
    Label* reportLabelView() const { return reportLabel.get(); }
    NavigationBar* titleBarView() const { return titleBar.get(); }
    ProgressView* progressBarView() const { return progressBar.get(); }
    ActivityIndicatorView* spinnerView() const { return girandola.get(); }
    Button* generateButton() const { return sendButton2.get(); }
    TableView* optionsTable() const { return optionsTableView.get(); }
    Switch* mixChronologicallySwitch() const { return mixChronologically.get(); }
    Switch* exportImagesSwitch() const { return exportImages.get(); }
    Switch* zipCompressSwitch() const { return zipCompress.get(); }
    bool isGenerating() const { return generating.load(); }
    bool dateSelectorIsOn() const { return dateSelector; }

protected:
    std::shared_ptr<MessagesViewController> self();
    static QString translation(const QString& key);
    // Starts the job on the export worker with the settings taken at Generate.
    void startWorker(std::shared_ptr<ExportJob> job);
    // A day of the date range as the filter compares it with message times: local wall-clock
    // seconds since 1970 (0 for no day).
    static qint64 rangeSeconds(const QDateTime& day);
    // Row 1: a new date-range screen, flipping in, reporting to this screen.
    void presentDateRangeScreen();
    // Row 4: the options screen as the root of a new navigation container.
    void presentOptionsScreen(const std::shared_ptr<AdvancedOptionsViewController>& options);

    std::shared_ptr<QList<MessageRecord>> allDataArray;
    IdentifierList gids_;
    IdentifierList guids_;
    std::shared_ptr<Label> reportLabel;
    std::shared_ptr<NavigationBar> titleBar;
    std::shared_ptr<ProgressView> progressBar;
    std::shared_ptr<ActivityIndicatorView> girandola;
    std::shared_ptr<Button> sendButton2;
    std::atomic<bool> generating = false;
    std::shared_ptr<Switch> exportImages;
    std::shared_ptr<Switch> zipCompress;
    std::shared_ptr<TableView> optionsTableView;
    std::shared_ptr<Switch> mixChronologically;
    QDateTime fromDate_;
    QDateTime toDate_;
    bool dateSelector = false;
    std::shared_ptr<DocumentInteractionController> ic_;

    // The export engine the screen owns, and the delivery of its files.
    std::shared_ptr<ExportWorker> worker_;
    std::unique_ptr<ExportDelivery> delivery_;
    // The settings as they stood at Generate; the worker reads its copy, never the switches.
    ExportSettings exportSettings_;
    ExportMembers members_;
    qint64 exportedMessages_ = 0;
};
