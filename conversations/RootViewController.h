#pragma once

#include "conversations/ConversationListModel.h"
#include "conversations/ConversationNameLookup.h"
#include "conversations/PagedListViewController.h"
#include "platform/ui/NavigationBarDelegate.h"

#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class NavigationBar;
class TableView;
class TableViewCell;

// The SMS and iMessage conversation list: the user searches, pages (90 conversations per
// section and page), ticks conversations and hands them to the export screen with "Go on".
// Building the view cleans the data folder by the clean-exit marker, loads every conversation
// and writes the default preferences when they are missing or outdated. The lists, paging and
// selection live in ConversationListModel; the screen draws them and forwards its operations.
class RootViewController : public PagedListViewController, public NavigationBarDelegate {
public:
    using IdentifierList = QList<QStringList>;
    // Makes the export screen for the SMS and the iMessage identifier lists.
    using ExportScreenFactory = std::function<std::shared_ptr<ViewController>(
        const IdentifierList& smsIdentifiers, const IdentifierList& iMessageIdentifiers)>;

    static inline const QString kCellIdentifier = QStringLiteral("AddressListCell");

    RootViewController();
    ~RootViewController() override;

    // The export screen "Go on" presents; replaceable (tests).
    static ExportScreenFactory defaultExportScreenFactory();
    void setExportScreenFactory(ExportScreenFactory factory);

    void loadView() override;
    void appResumed() {}
    void viewDidUnload() override;
    void appBackgrounded() {}
    void startup();
    void goOnGenerating() override;
    QString oldGetNameFromAddress(const QString& address);
    QString getNameFromAddress(const QString& address);
    QString getNameFromMadridAddress(const QString& address);
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    QString titleForHeaderInSection(TableView* tableView, int section) override;
    void updateIndicator() override;
    void loadAllAddress();

    void addSMSSelection(const QString& address);
    void addiMessageSelection(const QString& address);
    std::int64_t indexOfSMSSelection(const QString& address) const;
    std::int64_t indexOfiMessageSelection(const QString& address) const;
    std::int64_t originalIndexOfSMSSelection(const QString& address) const;
    std::int64_t originalIndexOfiMessageSelection(const QString& address) const;

    std::shared_ptr<TableView> addressListTableView() const { return tableView_; }
    void setAddressListTableView(std::shared_ptr<TableView> tableView);

    // The lists, selections and page start.
    const ConversationListModel& model() const { return model_; }
    // Absent until the first address-book lookup of a build of the view.
    const std::optional<QList<ConversationNameLookup::Entry>>& nameAndAddress() const {
        return nameLookup_.nameAndAddress();
    }

    std::shared_ptr<NavigationBar> titleBar() const { return titleBar_; }

protected:
    PagedSelectionModel& listModel() override { return model_; }

private:
    void showRefusalAlert(const QString& title, const QString& message, const QString& button);

    ConversationListModel model_;
    // Holds the address-book cache (nameAndAddress) of this screen.
    ConversationNameLookup nameLookup_;
    ExportScreenFactory exportScreenFactory_;
};
