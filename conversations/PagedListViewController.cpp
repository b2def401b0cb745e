/*
 * Builds and drives the widgets the paged conversation lists share, and sends every page move,
 * search text and tick to the model the concrete screen returns from listModel(). Each build
 * method creates its widget once and adds the same object to the given root on later calls. User
 * actions follow one pattern: change the model, reload the table, then refresh the counter through
 * the virtual updateIndicator. The destructor unhooks every delegate and data source this object
 * installed, so widgets kept alive elsewhere do not call back into a destroyed controller.
 */
#include "conversations/PagedListViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

namespace {
// Translucent blue for the title bar; the footer colour below uses the same hue, nearly opaque.
const Color kBarTint = Color::colorWithRed(0.0, 0.3, 0.8, 0.5);
const Color kFooterColor = Color::colorWithRed(0.0, 0.3, 0.8, 0.9);

// Looks a key up in the shared localization table; used for the title bar's button labels.
QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}
} // namespace

// Only widgets that were built are touched; other owners such as the root view can keep them alive
// past this object.
PagedListViewController::~PagedListViewController() {
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
    if (searchBar_) {
        searchBar_->setDelegate(nullptr);
    }
    if (titleBar_) {
        titleBar_->setDelegate(nullptr);
    }
    if (panRecognizer_) {
        panRecognizer_->setDelegate(nullptr);
    }
}

// The bar sits at y 20 and is 44 high, so it ends at 64, where the search bar starts.
void PagedListViewController::buildTitleBar(View& root, double width, const TitleBarLook& look) {
    if (!titleBar_) {
        titleBar_ = std::make_shared<NavigationBar>(QRectF(0, 20, width, 44));
        titleBar_->setTintColor(kBarTint);
        // A screen that passes no delegate gets none set here.
        if (look.delegate != nullptr) {
            titleBar_->setDelegate(look.delegate);
        }
        auto item = std::make_shared<NavigationItem>(look.title);
        // Both buttons target this controller: Go back dismisses the modal screen, and Go on calls
        // the concrete screen's goOnGenerating.
        item->setLeftBarButtonItem(
            std::make_shared<BarButtonItem>(translation("Go back"), BarButtonItemStyle::Bordered,
                                            this, &PagedListViewController::dismissMe));
        item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
            translation("Go on"), look.goOnStyle, this, &PagedListViewController::goOnGenerating));
        // Pushed unanimated so the title is in place when the view first shows.
        titleBar_->pushNavigationItem(item, false);
    }
    root.addSubview(titleBar_);
}

void PagedListViewController::buildSearchBar(View& root, double width) {
    if (!searchBar_) {
        // Placed directly under the title bar; the table starts where this bar ends, at 108.
        searchBar_ = std::make_shared<SearchBar>(QRectF(0, 64, width, 44));
        searchBar_->setDelegate(this);
    }
    root.addSubview(searchBar_);
}

bool PagedListViewController::buildTable(View& root, double width, double height) {
    const bool made = !tableView_;
    if (made) {
        // The table runs from 108 to 44 points above the bottom edge. For a height of 460 it is
        // 460 - 108 - 44 = 308 high.
        tableView_ = std::make_shared<TableView>(QRectF(0, 108, width, height - 108 - 44),
                                                 TableViewStyle::Plain);
        tableView_->setDelegate(this);
        tableView_->setDataSource(this);
        // No autoresizing, so the frame keeps the size computed here when the root view changes.
        tableView_->setAutoresizingMask(AutoresizingFlag::None);
    }
    root.addSubview(tableView_);
    return made;
}

void PagedListViewController::buildFooter(View& root, double width, double footerTop) {
    if (!footerView_) {
        footerView_ = std::make_shared<View>(QRectF(0, footerTop, width, 44));
        footerView_->setBackgroundColor(kFooterColor);
    }
    root.addSubview(footerView_);
    // The buttons and counter use footer coordinates. They are added to the footer only when first
    // made, because the footer itself is reused.
    if (!exportAll_) {
        exportAll_ = Button::buttonWithType(ButtonType::RoundedRect);
        exportAll_->setFrame(QRectF(50, 10, 120, 24));
        exportAll_->setTitle(QStringLiteral("EXPORT ALL"), ControlState::Normal);
        exportAll_->addTarget(this, &PagedListViewController::exportAllThreads,
                              ControlEvent::TouchUpInside);
        footerView_->addSubview(exportAll_);
    }
    // The page images come from the bundle; without them the buttons stay blank but work.
    if (!previousConversations_) {
        previousConversations_ = Button::buttonWithType(ButtonType::Custom);
        previousConversations_->setFrame(QRectF(5, 5, 34, 34));
        previousConversations_->setImage(Image::imageNamed(QStringLiteral("backward.png")));
        previousConversations_->setShowsTouchWhenHighlighted(true);
        previousConversations_->addTarget(this, &PagedListViewController::presentPreviousThreads,
                                          ControlEvent::TouchUpInside);
        footerView_->addSubview(previousConversations_);
    }
    if (!nextConversations_) {
        nextConversations_ = Button::buttonWithType(ButtonType::Custom);
        // Right-aligned 5 points from the footer's edge for a 34-point button; for width 320 it
        // starts at x 281.
        nextConversations_->setFrame(QRectF(width - 39, 5, 34, 34));
        nextConversations_->setImage(Image::imageNamed(QStringLiteral("forward.png")));
        nextConversations_->setShowsTouchWhenHighlighted(true);
        nextConversations_->titleLabel()->setFont(Font::systemFontOfSize(10));
        nextConversations_->addTarget(this, &PagedListViewController::presentNextThreads,
                                      ControlEvent::TouchUpInside);
        footerView_->addSubview(nextConversations_);
    }
    if (!conversationsIndicator_) {
        // The counter is placed from the forward button's frame, so that button must exist first.
        // With the button at 281, the label spans 171 to 261, leaving a 20-point gap; the export
        // button ends at 170.
        const double nextLeft = nextConversations_->frame().x();
        conversationsIndicator_ = std::make_shared<Label>(QRectF(nextLeft - 110, 5, 90, 34));
        // Two lines of 12-point text fit the 34-point height.
        conversationsIndicator_->setNumberOfLines(2);
        conversationsIndicator_->setFont(Font::systemFontOfSize(12));
        conversationsIndicator_->setBackgroundColor(Color::clearColor());
        conversationsIndicator_->setTextColor(Color::whiteColor());
        footerView_->addSubview(conversationsIndicator_);
    }
}

void PagedListViewController::buildPanRecognizer() {
    // The recognizer needs the table to attach to, so this must follow buildTable; it is built at
    // most once.
    if (panRecognizer_ || !tableView_) {
        return;
    }
    panRecognizer_ =
        std::make_shared<PanGestureRecognizer>(this, &PagedListViewController::panDetected);
    // Exactly three touches are required, so one- and two-finger gestures on the table are left to
    // it.
    panRecognizer_->setMinimumNumberOfTouches(3);
    panRecognizer_->setMaximumNumberOfTouches(3);
    panRecognizer_->setDelegate(this);
    tableView_->addGestureRecognizer(panRecognizer_);
}

std::shared_ptr<TableViewCell>
PagedListViewController::listCell(TableView* tableView, const QString& identifier, int section,
                                  const PagedSelectionModel::Row& row, const QString& detail) {
    // Reuses a queued cell for this identifier when there is one; only a fresh cell gets the
    // subtitle style.
    std::shared_ptr<TableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, identifier);
    }
    cell->textLabel()->setText(row.name);
    cell->detailTextLabel()->setText(detail);
    // There is no selection highlight, so the checkmark alone shows a tick. The checkmark is set
    // from the model each time, so a reused cell never keeps an old one.
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    // indexOfSelection scans the section's selection linearly once for each cell requested.
    const bool ticked = listModel().indexOfSelection(section, row.key) != -1;
    cell->setAccessoryType(ticked ? TableViewCellAccessoryType::Checkmark
                                  : TableViewCellAccessoryType::None);
    return cell;
}

void PagedListViewController::reloadList() {
    // This does nothing before the table is built.
    if (tableView_) {
        tableView_->reloadData();
    }
}

void PagedListViewController::dismissMe() {
    dismissModalViewControllerAnimated(true);
}

bool PagedListViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    // Portrait only; the fixed frames built above are laid out for it.
    return orientation == InterfaceOrientation::Portrait;
}

void PagedListViewController::presentNextThreads() {
    // The model refuses to move past the last page or before the first; the reload and counter
    // update run either way.
    listModel().presentNextThreads();
    reloadList();
    updateIndicator();
}

void PagedListViewController::presentPreviousThreads() {
    listModel().presentPreviousThreads();
    reloadList();
    updateIndicator();
}

void PagedListViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                      const IndexPath& indexPath) {
    // The row is deselected at once, because ticks, not table selection, mark the chosen rows.
    tableView->deselectRowAtIndexPath(indexPath, false);
    // While the search field is editing, a tap only closes the keyboard and ticks nothing.
    if (searching_) {
        searchBar_->resignFirstResponder();
        return;
    }
    const int section = indexPath.section();
    const PagedSelectionModel::Row row = listModel().rowAt(section, indexPath.row());
    // A blank row lies past the end of the shown entries and cannot be ticked.
    if (row.blank) {
        return;
    }
    const std::shared_ptr<TableViewCell> cell = tableView->cellForRowAtIndexPath(indexPath);
    // There is no cell for a row that is not visible, and such a tap changes nothing.
    if (!cell) {
        return;
    }
    const QString key = row.key;
    // Only the tapped cell changes; the table is not reloaded.
    if (cell->accessoryType() == TableViewCellAccessoryType::None) {
        cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
        listModel().addSelection(section, key);
    } else {
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        listModel().removeSelection(section, key);
    }
}

void PagedListViewController::panDetected(PanGestureRecognizer* recognizer) {
    // Every report counts, whatever the gesture's phase: the total movement decides.
    const QPointF translation = recognizer->translationInView(tableView_.get());
    // Upward movement (negative y) clears every tick in all sections. Zero or downward movement,
    // including purely sideways, ticks every shown entry on all pages.
    if (translation.y() < 0) {
        listModel().clearSelection();
    } else {
        listModel().selectAllShown();
    }
    reloadList();
}

void PagedListViewController::exportAllThreads() {
    // Ticks every shown entry of every section on all pages, then hands over exactly as the Go on
    // button does.
    listModel().selectAllShown();
    reloadList();
    goOnGenerating();
}

void PagedListViewController::textDidChange(SearchBar*, const QString& text) {
    // Each keystroke refilters the model. The page start is kept, so a short result can leave the
    // current page with no rows until the user pages back.
    listModel().search(text);
    reloadList();
    updateIndicator();
}

bool PagedListViewController::searchBarShouldBeginEditing(SearchBar*) {
    // Marks editing so that row taps only close the keyboard; see didSelectRowAtIndexPath.
    searching_ = true;
    return true;
}

bool PagedListViewController::searchBarShouldEndEditing(SearchBar*) {
    return true;
}

void PagedListViewController::searchBarTextDidEndEditing(SearchBar* searchBar) {
    VelmoraLogger::log(QStringLiteral("searchBarTextDidEndEditing"), Severity::Dev);
    searchBar->resignFirstResponder();
    // Clears the flag set when editing began, so taps tick rows again.
    searching_ = false;
}

void PagedListViewController::searchBarSearchButtonClicked(SearchBar* searchBar) {
    searchBar->resignFirstResponder();
}

void PagedListViewController::searchBarCancelButtonClicked(SearchBar* searchBar) {
    searchBar->resignFirstResponder();
}

bool PagedListViewController::textFieldShouldClear(TextField*) {
    // Clearing the text with the field's clear button also closes the keyboard.
    searchBar_->resignFirstResponder();
    return true;
}
