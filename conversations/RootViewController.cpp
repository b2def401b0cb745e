/*
 * Runs the main conversation list. On loadView it prepares the data folder, builds the shared list
 * widgets, loads both sections through the loader with this screen's name lookups, and then writes
 * the default preferences. The two-section model holds the lists, the paging and the ticks, and
 * the table data source methods read from it. Go on turns the ticks into identifier lists, hands
 * them to the export screen factory, presents the screen it returns, and then clears every tick.
 * The name cache is discarded at each view load and unload.
 */
#include "conversations/RootViewController.h"

#include "conversations/ConversationLoader.h"
#include "conversations/DataFolderCleanup.h"
#include "conversations/DefaultPreferences.h"
#include "export/FasterMessagesViewController.h"
#include "export/SupportedSystemAlert.h"
#include "platform/foundation/ConsoleLog.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

namespace {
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
    VelmoraLogger::log(QStringLiteral("RootViewController dealloc"), Severity::Info);
}

RootViewController::ExportScreenFactory RootViewController::defaultExportScreenFactory() {
    // The lambda captures nothing, so the factory stays usable after this screen is gone.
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
    // The alert has no delegate, so closing it only dismisses it.
    auto alert = std::make_shared<AlertView>(title, message, nullptr, button);
    alert->show();
}

void RootViewController::loadView() {
    VelmoraLogger::log(QStringLiteral("root loadView"), Severity::Info);
    ViewController::loadView();
    // Discarded before startup loads the lists, so names are looked up afresh for this build.
    nameLookup_.discardNameAndAddress();

    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    root->setBackgroundColor(Color::whiteColor());
    root->setAutoresizingMask(AutoresizingFlag::FlexibleWidth | AutoresizingFlag::FlexibleHeight);
    setView(root);

    // The folder is created before the clean-up, so run finds a real folder rather than a link or
    // nothing.
    DataFolderCleanup::createDataFolderIfMissing();
    DataFolderCleanup::run();
    startup();
    // This runs after startup, so on a fresh install the first load happens before the defaults
    // are written.
    DefaultPreferences::writeIfMissingOrOutdated();
    VelmoraLogger::log(QStringLiteral("loadView End"), Severity::Info);
}

void RootViewController::viewDidUnload() {
    VelmoraLogger::log(QStringLiteral("viewDidUnload"), Severity::Info);
    ViewController::viewDidUnload();
    // Frees the cached address-book entries along with the view; the next loadView rebuilds
    // everything through startup.
    nameLookup_.discardNameAndAddress();
}

void RootViewController::startup() {
    VelmoraLogger::log(QStringLiteral("startup"), Severity::Info);
    View& root = *view();
    const double width = root.frame().width();
    const double height = root.frame().height();

    // The Done style marks Go on as the primary button, and this screen is the bar's delegate.
    buildTitleBar(root, width, {QStringLiteral("Papyrant"), BarButtonItemStyle::Done, this});
    buildSearchBar(root, width);
    // Logs only when the table was made now, not when an existing one is added again.
    if (buildTable(root, width, height)) {
        ConsoleLog::write(QStringLiteral("Created addressListTableView and setted delegate"));
    }
    // The footer starts 24 points above the view's bottom edge and runs past it.
    buildFooter(root, width, height - 24);

    // Every build starts at the first page, before the pan recognizer is attached to the table and
    // the lists load.
    model_.setBaseIndex(0);
    buildPanRecognizer();
    loadAllAddress();
}

void RootViewController::setAddressListTableView(std::shared_ptr<TableView> tableView) {
    tableView_ = std::move(tableView);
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

    // The lookups capture this screen; the loader is a temporary used only within this statement's
    // evaluation.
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
    const ConversationLoader::Lists lists = SupportedSystemAlert::refuseIfUnsupported()
                                                ? ConversationLoader::Lists()
                                                : ConversationLoader(std::move(lookups)).load();

    ConsoleLog::write(QStringLiteral("SearchedSMSAddressList has 0 objects"));
    ConsoleLog::write(QStringLiteral("SearchediMessagesAddressList has %1 objects")
                          .arg(model_.searchediMessageAddressList().size()));
    // Replaces the model's sections; the table and counter are refreshed from them right after.
    model_.setLists(lists);

    reloadList();
    updateIndicator();
}

void RootViewController::updateIndicator() {
    // Before buildFooter has run the counter does not exist, and nothing is shown.
    if (conversationsIndicator_) {
        conversationsIndicator_->setText(model_.indicatorText());
    }
}

int RootViewController::numberOfSectionsInTableView(TableView*) {
    ConsoleLog::write(QStringLiteral("Returing 2 sections"));
    // Always two sections, SMS and iMessage, even when one is empty.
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
    // Any other section gets an empty header.
    default:
        return QStringLiteral("");
    }
}

std::shared_ptr<TableViewCell>
RootViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    const PagedSelectionModel::Row row = model_.rowAt(indexPath.section(), indexPath.row());
    std::shared_ptr<TableViewCell> cell =
        listCell(tableView, kCellIdentifier, indexPath.section(), row, row.key);
    // Clear label backgrounds let the cell's own background show through.
    cell->textLabel()->setBackgroundColor(Color::clearColor());
    cell->detailTextLabel()->setBackgroundColor(Color::clearColor());
    return cell;
}

void RootViewController::addSMSSelection(const QString& address) {
    // These forwarders add no duplicate check; a repeated address is ticked twice.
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

void RootViewController::goOnGenerating() {
    // With nothing ticked, an alert is shown, nothing is presented, and the ticks stay as they
    // are.
    if (!model_.hasSelection()) {
        auto alert = std::make_shared<AlertView>(QStringLiteral("Warning"), translation("ALERT1"),
                                                 nullptr, QStringLiteral("OK"));
        alert->show();
        return;
    }
    VelmoraLogger::log(QStringLiteral("Selected %1 rows").arg(model_.selectionCount()),
                       Severity::Dev);
    // Built before presenting, because the ticks are cleared afterwards.
    const ConversationListModel::IdentifierLists lists = model_.identifierLists();
    VelmoraLogger::log(QStringLiteral("Root goingToPresent Faster"), Severity::Dev);
    // With no factory, or a factory that returns no screen, nothing is presented, but the ticks
    // are still cleared below.
    if (exportScreenFactory_) {
        if (auto exportScreen = exportScreenFactory_(lists.sms, lists.iMessage)) {
            presentViewController(exportScreen, true);
        }
    }
    // The ticks clear once the export screen has its lists, so the list shows nothing ticked
    // afterwards.
    model_.clearSelection();
    reloadList();
}
