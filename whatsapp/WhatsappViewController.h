#pragma once

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "whatsapp/WhatsappChatListModel.h"

#include <QString>
#include <cstdint>
#include <memory>

class Button;
class Label;
class NavigationBar;
class PanGestureRecognizer;
class SearchBar;
class TableView;
class TextField;
class View;

// The WhatsApp chat list: finds WhatsApp's store when its view loads, shows the chats 50 to a
// page with a search bar, lets the user tick chats and hands the ticked ones, with the store's
// path, to a new WhatsApp export screen. The lists, paging and selection live in
// WhatsappChatListModel; the store is read by WhatsappDatabaseReader.
class WhatsappViewController : public ViewController,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public SearchBarDelegate,
                               public GestureRecognizerDelegate {
public:
    static inline const QString kCellIdentifier = QStringLiteral("WhatsappChatCell");

    WhatsappViewController();
    ~WhatsappViewController() override;

    void dismissMe();
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    // Finds the store and reads its chats; the selection starts empty.
    void loadConversations();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    void addSelection(const QString& jid);
    std::int64_t indexOfSelection(const QString& jid) const;
    std::int64_t originalIndexOfSelection(const QString& jid) const;
    void panDetected(PanGestureRecognizer* recognizer);
    void updateIndicator();
    void presentNextThreads();
    void presentPreviousThreads();
    void exportAllThreads();
    void goOnGenerating();

    void textDidChange(SearchBar* searchBar, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar* searchBar) override;
    void searchBarCancelButtonClicked(SearchBar* searchBar) override;
    void searchBarTextDidEndEditing(SearchBar* searchBar) override;
    bool searchBarShouldEndEditing(SearchBar* searchBar) override;
    bool textFieldShouldClear(TextField* textField);
    bool searchBarShouldBeginEditing(SearchBar* searchBar) override;

    std::shared_ptr<TableView> theTableView() const { return theTableView_; }
    void setTheTableView(std::shared_ptr<TableView> tableView);
    QString whatsAppDir() const { return whatsAppDir_; }
    void setWhatsAppDir(const QString& whatsAppDir) { whatsAppDir_ = whatsAppDir; }
    std::shared_ptr<NavigationBar> navBar() const { return navBar_; }
    void setNavBar(std::shared_ptr<NavigationBar> navBar) { navBar_ = std::move(navBar); }

    // The store the list was read from and the export will read.
    QString databasePath() const { return databasePath_; }
    const WhatsappChatListModel& model() const { return model_; }
    bool isSearching() const { return searching_; }
    std::shared_ptr<SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<Button> exportAll() const { return exportAll_; }
    std::shared_ptr<Button> nextConversations() const { return nextConversations_; }
    std::shared_ptr<Button> previousConversations() const { return previousConversations_; }
    std::shared_ptr<Label> conversationsIndicator() const { return conversationsIndicator_; }

private:
    void buildFooter(View& root, double width, double height);

    std::shared_ptr<TableView> theTableView_;
    WhatsappChatListModel model_;
    QString whatsAppDir_;
    std::shared_ptr<NavigationBar> navBar_;
    std::shared_ptr<SearchBar> searchBar_;
    std::shared_ptr<View> footerView_;
    std::shared_ptr<Button> exportAll_;
    std::shared_ptr<Label> conversationsIndicator_;
    std::shared_ptr<Button> nextConversations_;
    std::shared_ptr<Button> previousConversations_;
    bool searching_ = false;
    std::shared_ptr<PanGestureRecognizer> panRecognizer_;
    QString databasePath_;
};
