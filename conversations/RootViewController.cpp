#include "conversations/RootViewController.h"

#include "conversations/ConversationLoader.h"
#include "conversations/DataFolderCleanup.h"
#include "conversations/DefaultPreferences.h"
#include "export/FasterMessagesViewController.h"
#include "export/SupportedSystem.h"
#include "platform/foundation/ConsoleLog.h"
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

namespace {
const Color kBarTint = Color::colorWithRed(0.0, 0.3, 0.8, 0.5);
const Color kFooterColor = Color::colorWithRed(0.0, 0.3, 0.8, 0.9);

QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}
} // namespace

RootViewController::RootViewController() : exportScreenFactory_(defaultExportScreenFactory()) {
    // The lookup keeps the alert only while this screen lives; an answer arriving later is
    // logged without an alert.
    nameLookup_.setRefusalAlert(
        [this](const QString& title, const QString& message, const QString& button) {
            showRefusalAlert(title, message, button);
        });
}

RootViewController::~RootViewController() {
    if (addressListTableView_) {
        addressListTableView_->setDataSource(nullptr);
        addressListTableView_->setDelegate(nullptr);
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
    VelmoraLogger::log(QStringLiteral("RootViewController dealloc"), Severity::Info);
}

RootViewController::ExportScreenFactory RootViewController::defaultExportScreenFactory() {
    return [](const IdentifierList& smsIdentifiers,
              const IdentifierList& iMessageIdentifiers) -> std::shared_ptr<ViewController> {
        return std::make_shared<FasterMessagesViewController>(smsIdentifiers, iMessageIdentifiers);
    };
}

void RootViewController::setExportScreenFactory(ExportScreenFactory factory) {
    exportScreenFactory_ = std::move(factory);
}

void RootViewController::showRefusalAlert(const QString& title, const QString& message,
                                          const QString& button) {
    auto alert = std::make_shared<AlertView>(title, message, nullptr, button);
    alert->show();
}

void RootViewController::loadView() {
    VelmoraLogger::log(QStringLiteral("root loadView"), Severity::Info);
    ViewController::loadView();
    nameLookup_.discardNameAndAddress();

    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    root->setBackgroundColor(Color::whiteColor());
    root->setAutoresizingMask(AutoresizingFlag::FlexibleWidth | AutoresizingFlag::FlexibleHeight);
    setView(root);

    DataFolderCleanup::createDataFolderIfMissing();
    DataFolderCleanup::run();
    startup();
    DefaultPreferences::writeIfMissingOrOutdated();
    VelmoraLogger::log(QStringLiteral("loadView End"), Severity::Info);
}

void RootViewController::viewDidUnload() {
    VelmoraLogger::log(QStringLiteral("viewDidUnload"), Severity::Info);
    ViewController::viewDidUnload();
    nameLookup_.discardNameAndAddress();
}

void RootViewController::buildTitleBar(View& root, double width) {
    if (titleBar_) {
        root.addSubview(titleBar_);
        return;
    }
    titleBar_ = std::make_shared<NavigationBar>(QRectF(0, 20, width, 44));
    titleBar_->setTintColor(kBarTint);
    titleBar_->setDelegate(this);
    auto item = std::make_shared<NavigationItem>(QStringLiteral("Papyrant"));
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(translation("Go back"),
                                                               BarButtonItemStyle::Bordered, this,
                                                               &RootViewController::dismissMe));
    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        translation("Go on"), BarButtonItemStyle::Done, this, &RootViewController::goOnGenerating));
    titleBar_->pushNavigationItem(item, false);
    root.addSubview(titleBar_);
}

void RootViewController::buildFooter(View& root, double width, double height) {
    if (footerView_) {
        root.addSubview(footerView_);
    } else {
        footerView_ = std::make_shared<View>(QRectF(0, height - 24, width, 44));
        footerView_->setBackgroundColor(kFooterColor);
        root.addSubview(footerView_);
    }
    if (!exportAll_) {
        exportAll_ = Button::buttonWithType(ButtonType::RoundedRect);
        exportAll_->setFrame(QRectF(50, 10, 120, 24));
        exportAll_->setTitle(QStringLiteral("EXPORT ALL"));
        exportAll_->addTarget(this, &RootViewController::exportAllThreads,
                              ControlEvent::TouchUpInside);
        footerView_->addSubview(exportAll_);
    }
    // The page images come from the bundle; without them the buttons stay blank but work.
    if (!previousConversations_) {
        previousConversations_ = Button::buttonWithType(ButtonType::Custom);
        previousConversations_->setFrame(QRectF(5, 5, 34, 34));
        previousConversations_->setImage(Image::imageNamed(QStringLiteral("backward.png")));
        previousConversations_->setShowsTouchWhenHighlighted(true);
        previousConversations_->addTarget(this, &RootViewController::presentPreviousThreads,
                                          ControlEvent::TouchUpInside);
        footerView_->addSubview(previousConversations_);
    }
    if (!nextConversations_) {
        nextConversations_ = Button::buttonWithType(ButtonType::Custom);
        nextConversations_->setFrame(QRectF(width - 39, 5, 34, 34));
        nextConversations_->setImage(Image::imageNamed(QStringLiteral("forward.png")));
        nextConversations_->setShowsTouchWhenHighlighted(true);
        nextConversations_->titleLabel()->setFont(Font::systemFontOfSize(10));
        nextConversations_->addTarget(this, &RootViewController::presentNextThreads,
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

void RootViewController::startup() {
    VelmoraLogger::log(QStringLiteral("startup"), Severity::Info);
    View& root = *view();
    const double width = root.frame().width();
    const double height = root.frame().height();

    buildTitleBar(root, width);

    if (searchBar_) {
        root.addSubview(searchBar_);
    } else {
        searchBar_ = std::make_shared<SearchBar>(QRectF(0, 64, width, 44));
        searchBar_->setDelegate(this);
        root.addSubview(searchBar_);
    }

    if (addressListTableView_) {
        root.addSubview(addressListTableView_);
    } else {
        addressListTableView_ = std::make_shared<TableView>(
            QRectF(0, 108, width, height - 108 - 44), TableViewStyle::Plain);
        addressListTableView_->setDelegate(this);
        addressListTableView_->setDataSource(this);
        addressListTableView_->setAutoresizingMask(AutoresizingFlag::None);
        root.addSubview(addressListTableView_);
        ConsoleLog::write(QStringLiteral("Created addressListTableView and setted delegate"));
    }

    buildFooter(root, width, height);

    model_.setBaseIndex(0);

    if (!panRecognizer_) {
        panRecognizer_ =
            std::make_shared<PanGestureRecognizer>(this, &RootViewController::panDetected);
        panRecognizer_->setMinimumNumberOfTouches(3);
        panRecognizer_->setMaximumNumberOfTouches(3);
        panRecognizer_->setDelegate(this);
        addressListTableView_->addGestureRecognizer(panRecognizer_);
    }

    loadAllAddress();
}

void RootViewController::setAddressListTableView(std::shared_ptr<TableView> tableView) {
    addressListTableView_ = std::move(tableView);
}

QString RootViewController::oldGetNameFromAddress(const QString& address) {
    return nameLookup_.oldGetNameFromAddress(address);
}

QString RootViewController::getNameFromAddress(const QString& address) {
    return nameLookup_.getNameFromAddress(address);
}

QString RootViewController::getNameFromMadridAddress(const QString& address) {
    return nameLookup_.getNameFromMadridAddress(address);
}

void RootViewController::loadAllAddress() {
    VelmoraLogger::log(QStringLiteral("loadAllAddress"), Severity::Info);
    model_.clearForLoad();

    ConversationLoader::NameLookups lookups;
    lookups.getNameFromAddress = [this](const QString& address) {
        return getNameFromAddress(address);
    };
    lookups.oldGetNameFromAddress = [this](const QString& address) {
        return oldGetNameFromAddress(address);
    };
    lookups.getNameFromMadridAddress = [this](const QString& address) {
        return getNameFromMadridAddress(address);
    };
    // A later system's copy is named and refused rather than listed as empty or misread.
    const ConversationLoader::Lists lists = SupportedSystem::refuseIfUnsupported()
                                                ? ConversationLoader::Lists()
                                                : ConversationLoader(std::move(lookups)).load();

    ConsoleLog::write(QStringLiteral("SearchedSMSAddressList has 0 objects"));
    ConsoleLog::write(QStringLiteral("SearchediMessagesAddressList has %1 objects")
                          .arg(model_.searchediMessageAddressList().size()));
    model_.setLists(lists);

    if (addressListTableView_) {
        addressListTableView_->reloadData();
    }
    updateIndicator();
}

void RootViewController::updateIndicator() {
    if (conversationsIndicator_) {
        conversationsIndicator_->setText(model_.indicatorText());
    }
}

void RootViewController::dismissMe() {
    dismissModalViewControllerAnimated(true);
}

void RootViewController::presentNextThreads() {
    model_.presentNextThreads();
    addressListTableView_->reloadData();
    updateIndicator();
}

void RootViewController::presentPreviousThreads() {
    model_.presentPreviousThreads();
    addressListTableView_->reloadData();
    updateIndicator();
}

int RootViewController::numberOfSectionsInTableView(TableView*) {
    ConsoleLog::write(QStringLiteral("Returing 2 sections"));
    return 2;
}

int RootViewController::numberOfRowsInSection(TableView*, int section) {
    const QString line = QStringLiteral("numerOfRowsInSection %1 %2")
                             .arg(model_.searchedSMSAddressList().size())
                             .arg(model_.searchediMessageAddressList().size());
    VelmoraLogger::log(line, Severity::Info);
    ConsoleLog::write(line);
    return model_.numberOfRowsInSection(section);
}

QString RootViewController::titleForHeaderInSection(TableView*, int section) {
    switch (section) {
    case ConversationListModel::SMSSection:
        return QStringLiteral("SMS & MMS");
    case ConversationListModel::IMessageSection:
        return QStringLiteral("iMessage");
    default:
        return QStringLiteral("");
    }
}

std::shared_ptr<TableViewCell>
RootViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    std::shared_ptr<TableViewCell> cell =
        tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, kCellIdentifier);
    }
    cell->textLabel()->setBackgroundColor(Color::clearColor());
    cell->detailTextLabel()->setBackgroundColor(Color::clearColor());
    const ConversationListModel::Row row = model_.rowAt(indexPath.section(), indexPath.row());
    cell->detailTextLabel()->setText(row.address);
    cell->textLabel()->setText(row.name);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const bool ticked = model_.indexOfSelection(indexPath.section(), row.address) != -1;
    cell->setAccessoryType(ticked ? TableViewCellAccessoryType::Checkmark
                                  : TableViewCellAccessoryType::None);
    return cell;
}

void RootViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (searching_) {
        searchBar_->resignFirstResponder();
        return;
    }
    const int section = indexPath.section();
    if (!model_.isConversationRow(section, indexPath.row())) {
        return;
    }
    const std::shared_ptr<TableViewCell> cell = tableView->cellForRowAtIndexPath(indexPath);
    if (!cell) {
        return;
    }
    const QString address = cell->detailTextLabel()->text();
    if (cell->accessoryType() == TableViewCellAccessoryType::None) {
        cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
        model_.addSelection(section, address);
    } else {
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        model_.removeSelectionAt(section, model_.indexOfSelection(section, address));
    }
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void RootViewController::textDidChange(SearchBar*, const QString& text) {
    model_.search(text);
    addressListTableView_->reloadData();
    updateIndicator();
}

bool RootViewController::searchBarShouldBeginEditing(SearchBar*) {
    searching_ = true;
    return true;
}

bool RootViewController::searchBarShouldEndEditing(SearchBar*) {
    return true;
}

void RootViewController::searchBarTextDidEndEditing(SearchBar* searchBar) {
    VelmoraLogger::log(QStringLiteral("searchBarTextDidEndEditing"), Severity::Dev);
    searchBar->resignFirstResponder();
    searching_ = false;
}

void RootViewController::searchBarSearchButtonClicked(SearchBar* searchBar) {
    searchBar->resignFirstResponder();
}

void RootViewController::searchBarCancelButtonClicked(SearchBar* searchBar) {
    searchBar->resignFirstResponder();
}

bool RootViewController::textFieldShouldClear(TextField*) {
    searchBar_->resignFirstResponder();
    return true;
}

void RootViewController::addSMSSelection(const QString& address) {
    model_.addSMSSelection(address);
}

void RootViewController::addiMessageSelection(const QString& address) {
    model_.addiMessageSelection(address);
}

std::int64_t RootViewController::indexOfSMSSelection(const QString& address) const {
    return model_.indexOfSMSSelection(address);
}

std::int64_t RootViewController::indexOfiMessageSelection(const QString& address) const {
    return model_.indexOfiMessageSelection(address);
}

std::int64_t RootViewController::originalIndexOfSMSSelection(const QString& address) const {
    return model_.originalIndexOfSMSSelection(address);
}

std::int64_t RootViewController::originalIndexOfiMessageSelection(const QString& address) const {
    return model_.originalIndexOfiMessageSelection(address);
}

void RootViewController::panDetected(PanGestureRecognizer* recognizer) {
    const QPointF translation = recognizer->translationInView(addressListTableView_.get());
    if (translation.y() < 0) {
        model_.clearSelection();
    } else {
        model_.selectAllShown();
    }
    addressListTableView_->reloadData();
}

void RootViewController::exportAllThreads() {
    model_.selectAllShown();
    addressListTableView_->reloadData();
    goOnGenerating();
}

void RootViewController::goOnGenerating() {
    if (!model_.hasSelection()) {
        auto alert = std::make_shared<AlertView>(QStringLiteral("Warning"), translation("ALERT1"),
                                                 nullptr, QStringLiteral("OK"));
        alert->show();
        return;
    }
    VelmoraLogger::log(QStringLiteral("Selected %1 rows").arg(model_.selectionCount()),
                       Severity::Dev);
    const ConversationListModel::IdentifierLists lists = model_.identifierLists();
    VelmoraLogger::log(QStringLiteral("Root goingToPresent Faster"), Severity::Dev);
    if (exportScreenFactory_) {
        if (auto exportScreen = exportScreenFactory_(lists.sms, lists.iMessage)) {
            presentViewController(exportScreen, true);
        }
    }
    model_.clearSelection();
    addressListTableView_->reloadData();
}
