#pragma once

#include "conversations/PagedSelectionModel.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QString>
#include <memory>

class Button;
class Label;
class NavigationBar;
class NavigationBarDelegate;
class PanGestureRecognizer;
class SearchBar;
class TableView;
class TableViewCell;
class TextField;
class View;

// What the SMS and the WhatsApp list screens share: a title bar with "Go back" and "Go on", a
// search bar, the table, a footer with "EXPORT ALL", the page buttons and a counter, and a
// three-finger pan over the table that ticks the whole search result (down or sideways) or
// clears every tick (up). Each screen builds these pieces in its own order, says where its
// footer sits and hands over its model; the paging, search and selection live there.
class PagedListViewController : public ViewController,
                                public TableViewDelegate,
                                public TableViewDataSource,
                                public SearchBarDelegate,
                                public GestureRecognizerDelegate {
public:
    ~PagedListViewController() override;

    void dismissMe();
    // Hands the ticked conversations to the export screen.
    virtual void goOnGenerating() = 0;
    // Ticks the whole search result, then goes on.
    void exportAllThreads();
    void presentNextThreads();
    void presentPreviousThreads();
    // Called after every page move and search; the counter stays empty unless a screen fills it.
    virtual void updateIndicator() {}
    void panDetected(PanGestureRecognizer* recognizer);

    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    void textDidChange(SearchBar* searchBar, const QString& text) override;
    bool searchBarShouldBeginEditing(SearchBar* searchBar) override;
    bool searchBarShouldEndEditing(SearchBar* searchBar) override;
    void searchBarTextDidEndEditing(SearchBar* searchBar) override;
    void searchBarSearchButtonClicked(SearchBar* searchBar) override;
    void searchBarCancelButtonClicked(SearchBar* searchBar) override;
    bool textFieldShouldClear(TextField* textField);

    bool isSearching() const { return searching_; }
    std::shared_ptr<SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<View> footerView() const { return footerView_; }
    std::shared_ptr<Button> exportAll() const { return exportAll_; }
    std::shared_ptr<Label> conversationsIndicator() const { return conversationsIndicator_; }
    std::shared_ptr<Button> nextConversations() const { return nextConversations_; }
    std::shared_ptr<Button> previousConversations() const { return previousConversations_; }

protected:
    // How a screen's title bar reads.
    struct TitleBarLook {
        QString title;
        BarButtonItemStyle goOnStyle;
        NavigationBarDelegate* delegate = nullptr;
    };

    virtual PagedSelectionModel& listModel() = 0;

    // Each piece is made only while its member is empty; an existing one is added again.
    void buildTitleBar(View& root, double width, const TitleBarLook& look);
    void buildSearchBar(View& root, double width);
    // Returns whether the table was made now.
    bool buildTable(View& root, double width, double height);
    void buildFooter(View& root, double width, double footerTop);
    void buildPanRecognizer();

    // A subtitle cell (reused under identifier) showing name and detail, with a checkmark when
    // key is ticked in the section.
    std::shared_ptr<TableViewCell> listCell(TableView* tableView, const QString& identifier,
                                            int section, const PagedSelectionModel::Row& row,
                                            const QString& detail);
    void reloadList();

    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<SearchBar> searchBar_;
    std::shared_ptr<View> footerView_;
    std::shared_ptr<Button> exportAll_;
    std::shared_ptr<Label> conversationsIndicator_;
    std::shared_ptr<Button> nextConversations_;
    std::shared_ptr<Button> previousConversations_;
    bool searching_ = false;
    std::shared_ptr<PanGestureRecognizer> panRecognizer_;
};
