#pragma once

#include "conversations/ConversationListModel.h"
#include "conversations/ConversationNameLookup.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/NavigationBarDelegate.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class Button;
class Label;
class NavigationBar;
class PanGestureRecognizer;
class SearchBar;
class TableView;
class TableViewCell;
class TextField;
class View;

// The SMS and iMessage conversation list: the user searches, pages (90 conversations per
// section and page), ticks conversations and hands them to the export screen with "Go on".
// Building the view cleans the data folder by the clean-exit marker, loads every conversation
// and writes the default preferences when they are missing or outdated. The lists, paging and
// selection live in ConversationListModel; the screen draws them and forwards its operations.
class RootViewController : public ViewController,
                           public TableViewDelegate,
                           public TableViewDataSource,
                           public SearchBarDelegate,
                           public GestureRecognizerDelegate,
                           public NavigationBarDelegate {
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
    void goOnGenerating();
    QString oldGetNameFromAddress(const QString& address);
    QString getNameFromAddress(const QString& address);
    QString getNameFromMadridAddress(const QString& address);
    void dismissMe();
    void exportAllThreads();
    void presentNextThreads();
    void presentPreviousThreads();
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    QString titleForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void updateIndicator();
    void loadAllAddress();
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    void textDidChange(SearchBar* searchBar, const QString& text) override;
    bool searchBarShouldBeginEditing(SearchBar* searchBar) override;
    bool searchBarShouldEndEditing(SearchBar* searchBar) override;
    void searchBarTextDidEndEditing(SearchBar* searchBar) override;
    void searchBarSearchButtonClicked(SearchBar* searchBar) override;
    void searchBarCancelButtonClicked(SearchBar* searchBar) override;
    bool textFieldShouldClear(TextField* textField);

    void addSMSSelection(const QString& address);
    void addiMessageSelection(const QString& address);
    std::int64_t indexOfSMSSelection(const QString& address) const;
    std::int64_t indexOfiMessageSelection(const QString& address) const;
    std::int64_t originalIndexOfSMSSelection(const QString& address) const;
    std::int64_t originalIndexOfiMessageSelection(const QString& address) const;
    void panDetected(PanGestureRecognizer* recognizer);

    std::shared_ptr<TableView> addressListTableView() const { return addressListTableView_; }
    void setAddressListTableView(std::shared_ptr<TableView> tableView);

    // The lists, selections and page start.
    const ConversationListModel& model() const { return model_; }
    bool isSearching() const { return searching_; }
    // Absent until the first address-book lookup of a build of the view.
    const std::optional<QList<ConversationNameLookup::Entry>>& nameAndAddress() const {
        return nameLookup_.nameAndAddress();
    }

    std::shared_ptr<NavigationBar> titleBar() const { return titleBar_; }
    std::shared_ptr<SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<View> footerView() const { return footerView_; }
    std::shared_ptr<Button> exportAll() const { return exportAll_; }
    std::shared_ptr<Label> conversationsIndicator() const { return conversationsIndicator_; }
    std::shared_ptr<Button> nextConversations() const { return nextConversations_; }
    std::shared_ptr<Button> previousConversations() const { return previousConversations_; }

private:
    void buildTitleBar(View& root, double width);
    void buildFooter(View& root, double width, double height);
    void showRefusalAlert(const QString& title, const QString& message, const QString& button);

    std::shared_ptr<TableView> addressListTableView_;
    ConversationListModel model_;
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<SearchBar> searchBar_;
    std::shared_ptr<View> footerView_;
    std::shared_ptr<Button> exportAll_;
    std::shared_ptr<Label> conversationsIndicator_;
    std::shared_ptr<Button> nextConversations_;
    std::shared_ptr<Button> previousConversations_;
    // Holds the address-book cache (nameAndAddress) of this screen.
    ConversationNameLookup nameLookup_;
    bool searching_ = false;
    std::shared_ptr<PanGestureRecognizer> panRecognizer_;
    ExportScreenFactory exportScreenFactory_;
};
