#pragma once

#include "platform/cloud/DropboxUploadClientDelegate.h"
#include "platform/cloud/UploadStarter.h"
#include "platform/ui/NavigationBarDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <memory>

class BarButtonItem;
class DropboxUploadClient;
class Label;
class NavigationBar;
class TableView;
class TextField;
class TimerDismisser;

// The upload screen: puts an export's files (the zip, or every PDF file) into the root of the
// application's folder in the user's cloud storage, one after the other, with a row and a
// progress bar per file. Every visit opens a new cloud session and ends by unlinking it.
class DropboxViewController : public ViewController,
                              public TableViewDataSource,
                              public TableViewDelegate,
                              public NavigationBarDelegate,
                              public UploadStarter,
                              public DropboxUploadClientDelegate {
public:
    DropboxViewController();
    ~DropboxViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    DropboxUploadClient* restClient();
    // Starts the sequence, or goes on from the first file not yet uploaded after a new link.
    // Nothing happens once the screen has been closed.
    void startUploading() override;
    void linkFailed(const QString& reason) override;
    void relink() override;

    void uploadedFile(DropboxUploadClient* client, const QString& destPath,
                      const QString& srcPath) override;
    void uploadFileFailedWithError(DropboxUploadClient* client, const QString& error) override;
    void uploadProgress(DropboxUploadClient* client, float progress, const QString& destPath,
                        const QString& srcPath) override;

    // Cancel and the closing timer: stops after the current file while uploading, else closes.
    void dismissMe();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;

    bool uploadZIP() const { return uploadZIP_; }
    void setUploadZIP(bool uploadZIP) { uploadZIP_ = uploadZIP; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    std::shared_ptr<Label> reportLabel() const { return reportLabel_; }
    void setReportLabel(std::shared_ptr<Label> label) { reportLabel_ = std::move(label); }
    std::shared_ptr<TimerDismisser> myParentViewController() const {
        return myParentViewController_;
    }
    void setMyParentViewController(std::shared_ptr<TimerDismisser> parent) {
        myParentViewController_ = std::move(parent);
    }
    std::shared_ptr<NavigationBar> titleBar() const { return titleBar_; }
    void setTitleBar(std::shared_ptr<NavigationBar> bar) { titleBar_ = std::move(bar); }
    std::shared_ptr<TableView> theTableView() const { return theTableView_; }
    void setTheTableView(std::shared_ptr<TableView> table) { theTableView_ = std::move(table); }
    QStringList files() const { return files_; }
    void setFiles(const QStringList& files) { files_ = files; }

    std::int64_t alreadyUploaded() const { return alreadyUploaded_; }
    bool isUploading() const { return uploading_; }
    // Why the link or the upload needs the user: a line of explanation, the authorisation page
    // to open by hand when no browser could be started, and Relink in the title bar.
    std::shared_ptr<Label> detailLabel() const { return detailLabel_; }
    std::shared_ptr<TextField> linkField() const { return linkField_; }
    std::shared_ptr<BarButtonItem> relinkButton() const { return relinkButton_; }

    // Whether a data-folder entry is one of the PDF files of the export with this prefix
    // ("<prefix>-<n>.pdf").
    static bool isExportPdf(const QString& entry, const QString& prefix);

private:
    void uploadFileAt(qsizetype index);
    void setStatus(const QString& text);
    void beginLink();
    // Shows (or, with an empty detail, hides) what the user needs to go on.
    void showTrouble(const QString& detail, const QUrl& manualURL, bool offerRelink);
    void waitForLink(bool waiting);

    std::unique_ptr<DropboxUploadClient> restClient_;
    bool uploadZIP_ = false;
    QString fileName_;
    std::shared_ptr<Label> reportLabel_;
    std::shared_ptr<TimerDismisser> myParentViewController_;
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<TableView> theTableView_;
    QStringList files_;
    std::int64_t alreadyUploaded_ = 0;
    QList<float> progresses_;
    bool uploading_ = false;
    bool shouldStop_ = false;
    bool closed_ = false;
    std::shared_ptr<Label> detailLabel_;
    std::shared_ptr<TextField> linkField_;
    std::shared_ptr<BarButtonItem> relinkButton_;
};
