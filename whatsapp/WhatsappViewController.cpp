#include "whatsapp/WhatsappViewController.h"

#include "export/SupportedSystem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappDatabaseLocator.h"
#include "whatsapp/WhatsappDatabaseReader.h"
#include "whatsapp/WhatsappMessagesViewController.h"

namespace {
const Color kBarTint = Color::colorWithRed(0.0, 0.3, 0.8, 0.5);
const Color kFooterColor = Color::colorWithRed(0.0, 0.3, 0.8, 0.9);

QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}
} // namespace

WhatsappViewController::WhatsappViewController() = default;

WhatsappViewController::~WhatsappViewController() {
    if (theTableView_) {
        theTableView_->setDataSource(nullptr);
        theTableView_->setDelegate(nullptr);
    }
    if (searchBar_) {
        searchBar_->setDelegate(nullptr);
    }
    if (panRecognizer_) {
        panRecognizer_->setDelegate(nullptr);
    }
}

void WhatsappViewController::dismissMe() {
    dismissModalViewControllerAnimated(true);
}

void WhatsappViewController::loadView() {
    ViewController::loadView();
    // The frames below count from the top of the screen, under the status bar, down to its
    // bottom edge, where the footer sits.
    view()->setFrame(Screen::mainScreen().bounds());
    loadConversations();
    model_.setBaseIndex(0);
}

void WhatsappViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    const double w = root.bounds().width();
    const double h = root.bounds().height();
    root.setBackgroundColor(Color::whiteColor());

    if (!theTableView_) {
        theTableView_ =
            std::make_shared<TableView>(QRectF(0, 108, w, h - 44 - 108), TableViewStyle::Plain);
        theTableView_->setDataSource(this);
        theTableView_->setDelegate(this);
    }
    root.addSubview(theTableView_);

    if (!navBar_) {
        navBar_ = std::make_shared<NavigationBar>(QRectF(0, 20, w, 44));
        navBar_->setTintColor(kBarTint);
        auto item = std::make_shared<NavigationItem>(QStringLiteral("Whatsapp"));
        item->setLeftBarButtonItem(
            std::make_shared<BarButtonItem>(translation("Go back"), BarButtonItemStyle::Bordered,
                                            this, &WhatsappViewController::dismissMe));
        item->setRightBarButtonItem(
            std::make_shared<BarButtonItem>(translation("Go on"), BarButtonItemStyle::Bordered,
                                            this, &WhatsappViewController::goOnGenerating));
        navBar_->pushNavigationItem(item, false);
    }
    root.addSubview(navBar_);

    if (!searchBar_) {
        searchBar_ = std::make_shared<SearchBar>(QRectF(0, 64, w, 44));
        searchBar_->setDelegate(this);
    }
    root.addSubview(searchBar_);

    buildFooter(root, w, h);

    if (!panRecognizer_) {
        panRecognizer_ =
            std::make_shared<PanGestureRecognizer>(this, &WhatsappViewController::panDetected);
        panRecognizer_->setMinimumNumberOfTouches(3);
        panRecognizer_->setMaximumNumberOfTouches(3);
        panRecognizer_->setDelegate(this);
        theTableView_->addGestureRecognizer(panRecognizer_);
    }
}

void WhatsappViewController::buildFooter(View& root, double width, double height) {
    if (!footerView_) {
        footerView_ = std::make_shared<View>(QRectF(0, height - 44, width, 44));
        footerView_->setBackgroundColor(kFooterColor);
    }
    root.addSubview(footerView_);
    if (!exportAll_) {
        exportAll_ = Button::buttonWithType(ButtonType::RoundedRect);
        exportAll_->setFrame(QRectF(50, 10, 120, 24));
        exportAll_->setTitle(QStringLiteral("EXPORT ALL"), ControlState::Normal);
        exportAll_->addTarget(this, &WhatsappViewController::exportAllThreads,
                              ControlEvent::TouchUpInside);
        footerView_->addSubview(exportAll_);
    }
    if (!previousConversations_) {
        previousConversations_ = Button::buttonWithType(ButtonType::Custom);
        previousConversations_->setFrame(QRectF(5, 5, 34, 34));
        previousConversations_->setImage(Image::imageNamed(QStringLiteral("backward.png")));
        previousConversations_->setShowsTouchWhenHighlighted(true);
        previousConversations_->addTarget(this, &WhatsappViewController::presentPreviousThreads,
                                          ControlEvent::TouchUpInside);
        footerView_->addSubview(previousConversations_);
    }
    if (!nextConversations_) {
        nextConversations_ = Button::buttonWithType(ButtonType::Custom);
        nextConversations_->setFrame(QRectF(width - 39, 5, 34, 34));
        nextConversations_->setImage(Image::imageNamed(QStringLiteral("forward.png")));
        nextConversations_->setShowsTouchWhenHighlighted(true);
        nextConversations_->titleLabel()->setFont(Font::systemFontOfSize(10));
        nextConversations_->addTarget(this, &WhatsappViewController::presentNextThreads,
                                      ControlEvent::TouchUpInside);
        footerView_->addSubview(nextConversations_);
    }
    if (!conversationsIndicator_) {
        const double nextLeft = nextConversations_->frame().x();
        conversationsIndicator_ = std::make_shared<Label>(QRectF(nextLeft - 110, 5, 90, 34));
        conversationsIndicator_->setNumberOfLines(2);
        conversationsIndicator_->setFont(Font::systemFontOfSize(12));
        conversationsIndicator_->setBackgroundColor(Color::clearColor());
        conversationsIndicator_->setTextColor(Color::whiteColor());
        footerView_->addSubview(conversationsIndicator_);
    }
}

void WhatsappViewController::viewDidUnload() {
    ViewController::viewDidUnload();
}

bool WhatsappViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void WhatsappViewController::loadConversations() {
    if (SupportedSystem::refuseIfUnsupported()) {
        model_.setConversations({});
        return;
    }
    const WhatsappDatabaseLocator::Location location = WhatsappDatabaseLocator::locate();
    if (!location.whatsAppDir.isNull()) {
        whatsAppDir_ = location.whatsAppDir;
    }
    databasePath_ = location.databasePath;
    VelmoraLogger::log(QStringLiteral("WAP DIR:%1")
                           .arg(databasePath_.isEmpty()
                                    ? whatsAppDir_ + QStringLiteral("/Documents/ChatStorage.sqlite")
                                    : databasePath_),
                       Severity::Info);

    QList<WhatsappChatListModel::ChatEntry> chats;
    WhatsappDatabaseReader reader;
    if (reader.open(databasePath_)) {
        chats = reader.chats();
    } else {
        VelmoraLogger::log(reader.openErrorMessage(), Severity::Severe);
    }
    model_.setConversations(chats);
}

int WhatsappViewController::numberOfRowsInSection(TableView*, int) {
    return model_.numberOfRows();
}

std::shared_ptr<TableViewCell>
WhatsappViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, kCellIdentifier);
    }
    const WhatsappChatListModel::ChatEntry* entry = model_.entryAt(indexPath.row());
    const QString jid = entry ? entry->number : QString();
    cell->textLabel()->setText(entry ? entry->name : QString());
    cell->detailTextLabel()->setText(WhatsappDatabaseReader::beforeAt(jid));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(entry && indexOfSelection(jid) != -1
                               ? TableViewCellAccessoryType::Checkmark
                               : TableViewCellAccessoryType::None);
    return cell;
}

void WhatsappViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                     const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (searching_) {
        searchBar_->resignFirstResponder();
        return;
    }
    const WhatsappChatListModel::ChatEntry* entry = model_.entryAt(indexPath.row());
    if (!entry) {
        return;
    }
    const QString jid = entry->number;
    const std::shared_ptr<TableViewCell> cell = tableView->cellForRowAtIndexPath(indexPath);
    if (!cell) {
        return;
    }
    if (cell->accessoryType() == TableViewCellAccessoryType::None) {
        cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
        addSelection(jid);
    } else {
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        model_.removeSelection(jid);
    }
}

void WhatsappViewController::addSelection(const QString& jid) {
    model_.addSelection(jid);
}

std::int64_t WhatsappViewController::indexOfSelection(const QString& jid) const {
    return model_.indexOfSelection(jid);
}

std::int64_t WhatsappViewController::originalIndexOfSelection(const QString& jid) const {
    return model_.originalIndexOfSelection(jid);
}

void WhatsappViewController::panDetected(PanGestureRecognizer* recognizer) {
    const QPointF translation = recognizer->translationInView(theTableView_.get());
    if (translation.y() < 0) {
        model_.clearSelection();
    } else {
        model_.selectAllShown();
    }
    theTableView_->reloadData();
}

void WhatsappViewController::updateIndicator() {
}

void WhatsappViewController::presentNextThreads() {
    model_.presentNextThreads();
    theTableView_->reloadData();
    updateIndicator();
}

void WhatsappViewController::presentPreviousThreads() {
    model_.presentPreviousThreads();
    theTableView_->reloadData();
    updateIndicator();
}

void WhatsappViewController::exportAllThreads() {
    model_.selectAllShown();
    theTableView_->reloadData();
    goOnGenerating();
}

void WhatsappViewController::goOnGenerating() {
    if (model_.selectedConversationsList().isEmpty()) {
        auto alert =
            std::make_shared<AlertView>(QStringLiteral("Warning"), translation("ALERT1"), nullptr,
                                        QString(), QStringList{QStringLiteral("OK")});
        alert->show();
        return;
    }
    VelmoraLogger::log(
        QStringLiteral("WAP selected %1 rows").arg(model_.selectedConversationsList().size()),
        Severity::Dev);
    QList<QStringList> jids;
    for (const QString& jid : model_.exportJids()) {
        jids.append(QStringList{jid});
    }
    auto exportScreen = std::make_shared<WhatsappMessagesViewController>(std::nullopt, jids);
    exportScreen->setWapDBPath(databasePath_);
    presentViewController(exportScreen, true);
    model_.clearSelection();
    theTableView_->reloadData();
}

void WhatsappViewController::textDidChange(SearchBar*, const QString& text) {
    model_.search(text);
    theTableView_->reloadData();
    updateIndicator();
}

bool WhatsappViewController::searchBarShouldBeginEditing(SearchBar*) {
    searching_ = true;
    return true;
}

bool WhatsappViewController::searchBarShouldEndEditing(SearchBar*) {
    return true;
}

void WhatsappViewController::searchBarTextDidEndEditing(SearchBar* searchBar) {
    VelmoraLogger::log(QStringLiteral("searchBarTextDidEndEditing"), Severity::Dev);
    searchBar->resignFirstResponder();
    searching_ = false;
}

void WhatsappViewController::searchBarSearchButtonClicked(SearchBar* searchBar) {
    searchBar->resignFirstResponder();
}

void WhatsappViewController::searchBarCancelButtonClicked(SearchBar* searchBar) {
    searchBar->resignFirstResponder();
}

bool WhatsappViewController::textFieldShouldClear(TextField*) {
    searchBar_->resignFirstResponder();
    return true;
}

void WhatsappViewController::setTheTableView(std::shared_ptr<TableView> tableView) {
    theTableView_ = std::move(tableView);
}
