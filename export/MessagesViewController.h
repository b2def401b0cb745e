#pragma once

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
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class ActivityIndicatorView;
class BackgroundZipPacker;
class AdvancedOptionsViewController;
class Button;
class DocumentInteractionController;
class ExportDelivery;
class ExportNameLookup;
class Label;
class MailComposeViewController;
class MessageDatabaseReader;
class MessagePdfRenderer;
class MixedPageFiller;
class NavigationBar;
class ProgressView;
class Switch;
class TableView;

// The export screen's base: the options, the Generate button, progress, the report text and the
// state of one export, which the generators and the renderer read and write. Never shown by
// itself; the SMS and iMessage screen and the WhatsApp screen derive from it.
//
// The drawing members (block counters, totals, files, colours, font size, alignment) live in the
// renderer the screen owns and the names caches in its name lookup; the accessors below reach
// them. Everything runs on the interface thread except the export worker that Generate starts.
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
                               public TimerDismisser {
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
    void dismissMe();
    // Generate: locks the button and the options and starts the export worker.
    void startGeneration();
    // The export worker. Here: the mixed-mode run, every chosen conversation on one time line.
    virtual void loadMessagesForAddress();
    // Mixed mode (export worker): writes the next numbered file from the records left.
    virtual void generatePDFWithFilePath(const QString& path);
    // Mixed mode (export worker): fills the current page with records.
    void drawText();

    // The delivery sheet and its follow-ups.
    void didDismissWithButtonIndex(ActionSheet* actionSheet, int buttonIndex) override;
    void didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;
    virtual void presentOpenWithChoice();
    virtual void sendAttachment();
    void didDismissOpenInMenu(DocumentInteractionController* controller) override;
    void willBeginSendingToApplication(DocumentInteractionController* controller,
                                       const QString& application) override;
    void didEndSendingToApplication(DocumentInteractionController* controller,
                                    const QString& application) override;
    void didFinishWithResult(MailComposeViewController* controller, MailComposeResult result,
                             const QString& error) override;

    // Drawing on the export's PDF pages (export worker).
    virtual void drawBorder();
    virtual void drawLine();
    virtual float drawImage(const QImage& image, float y);
    virtual void drawPageNumber(qint64 pageNumber);
    // Interface thread: the progress bar to the fraction.
    void updateProgressBar(float fraction);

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

    // Contact names (export worker).
    QString oldGetNameFromAddress(const QString& address);
    QString getNameFromAddress(const QString& address);
    qint64 indexOfNameInPoolForAddress(const QString& address) const;
    virtual QString getName(const QString& address);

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
    QList<MessageRecord> namesPool() const;
    void setNamesPool(const QList<MessageRecord>& namesPool);
    std::shared_ptr<DocumentInteractionController> ic() const { return ic_; }
    void setIc(std::shared_ptr<DocumentInteractionController> ic) { ic_ = std::move(ic); }

    static QString makeUniqueString();

    // Members kept by the engines.
    qint64 alreadyWritten() const;
    qint64 tAlreadyWritten() const;
    qint64 totalMessages() const;
    // The messages the last export drew: the number its delivery sheet reports.
    qint64 exportedMessages() const { return exportedMessages_; }
    qint64 generatedPDFs() const;
    QColor iMsgRecColor() const;
    QColor iMsgSentColor() const;
    QColor smsRecColor() const;
    QColor smsSentColor() const;
    std::optional<QList<MessageRecord>> nameAndAddress() const;
    float size() const;
    std::int32_t textAlignment() const;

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
    // The switch states as they stood at Generate; the worker reads these, never the switches.
    struct SwitchStates {
        bool mixChronologically = false;
        bool exportImages = false;
        bool zipCompress = false;
    };

    std::shared_ptr<MessagesViewController> self();
    // Lists a screen among those whose worker runs, or takes it off (the screen itself is not
    // touched: it may be gone by then).
    static void listAsRunning(const MessagesViewController* screen, bool running);
    static QString translation(const QString& key);
    // The end steps of a run, on the worker: report text, the flag, the spinner, the zip, the
    // "Send" button, the elapsed time and the delivery sheet, the interface steps handed to the
    // interface thread in order. With sheetFromGenerateButton the sheet points at the Generate
    // button on views wider than a phone's.
    void finishGeneration(qint64 messages, bool sheetFromGenerateButton);
    // Worker, at the start of a run that ends in a zip: each finished PDF is deflated beside
    // the drawing; finishGeneration packs the zip from that work.
    void beginZipPacking();
    // A day of the date range as the filter compares it with message times: local wall-clock
    // seconds since 1970 (0 for no day).
    static qint64 rangeSeconds(const QDateTime& day);
    // Worker: the run could not produce its files for this reason; finishGeneration then shows
    // the error alert instead of the delivery sheet. Generate clears it.
    void setExportFailure(const QString& reason);
    // The end of an export that produced nothing to deliver: on the interface thread the report
    // text is cleared, Generate and the options are unlocked and an alert names the data folder
    // and the reason, and how many files were written whole before a run stopped. Callable from
    // any thread.
    void reportExportFailure(const QString& reason, qint64 filesWritten = 0);
    // The log line that ends a run: which files were written, and where.
    static QString filesLine(qint64 pdfs, bool zip);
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
    QDateTime computationStartTime;
    std::shared_ptr<DocumentInteractionController> ic_;

    // The engines the screen owns.
    std::unique_ptr<MessagePdfRenderer> renderer_;
    std::unique_ptr<MessageDatabaseReader> reader_;
    std::unique_ptr<ExportNameLookup> nameLookup_;
    std::unique_ptr<ExportDelivery> delivery_;
    // The mixed run's page filler, while it writes.
    std::unique_ptr<MixedPageFiller> mixedFiller_;
    std::unique_ptr<BackgroundZipPacker> zipPacker_;
    SwitchStates switchStates_;
    QString exportFailure_;
    // Set by interruptRunningExports while the worker runs.
    std::atomic<bool> interrupted_ = false;
    qint64 exportedMessages_ = 0;
};
