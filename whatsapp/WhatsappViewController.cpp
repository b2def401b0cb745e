/*
 * Shows the chats of the located store as a paged, searchable list and hands the ticked ones to an
 * export screen. loadView finds the store and reads its chats through a short-lived reader;
 * viewDidLoad builds the table, title bar, search bar and footer. The selection lives in the
 * model. goOnGenerating wraps each exported JID in its own one-item list, passes the lists and the
 * store path to a new export screen, then clears the selection and reloads the list.
 */
#include "whatsapp/WhatsappViewController.h"

#include "export/SupportedSystemAlert.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappDatabaseLocator.h"
#include "whatsapp/WhatsappDatabaseReader.h"
#include "whatsapp/WhatsappMessagesViewController.h"

namespace {
QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}
} // namespace

WhatsappViewController::WhatsappViewController() = default;

WhatsappViewController::~WhatsappViewController() = default;

void WhatsappViewController::loadView() {
    ViewController::loadView();
    // The frames below count from the top of the screen, under the status bar, down to its
    // bottom edge, where the footer sits.
    view()->setFrame(Screen::mainScreen().bounds());
    loadConversations();
    // The base index is reset after the fresh chats are set, so paging starts at the list's first
    // page.
    model_.setBaseIndex(0);
}

void WhatsappViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    const double w = root.bounds().width();
    const double h = root.bounds().height();
    root.setBackgroundColor(Color::whiteColor());

    buildTable(root, w, h);
    buildTitleBar(root, w, {QStringLiteral("Whatsapp"), BarButtonItemStyle::Bordered});
    buildSearchBar(root, w);
    // The view reaches the screen's bottom edge; the footer is its last 44 points.
    buildFooter(root, w, h - 44);
    buildPanRecognizer();
}

void WhatsappViewController::viewDidUnload() {
    ViewController::viewDidUnload();
}

void WhatsappViewController::loadConversations() {
    // On an unsupported system the list is emptied and the store is not looked for.
    if (SupportedSystemAlert::refuseIfUnsupported()) {
        model_.setConversations({});
        return;
    }
    const WhatsappDatabaseLocator::Location location = WhatsappDatabaseLocator::locate();
    // A null directory keeps whatever whatsAppDir_ already held, but the database path is always
    // replaced, even by an empty one.
    if (!location.whatsAppDir.isNull()) {
        whatsAppDir_ = location.whatsAppDir;
    }
    databasePath_ = location.databasePath;
    // With no path found, the log shows where the store would sit under the directory instead.
    VelmoraLogger::log(QStringLiteral("WAP DIR:%1")
                           .arg(databasePath_.isEmpty()
                                    ? whatsAppDir_ + QStringLiteral("/Documents/ChatStorage.sqlite")
                                    : databasePath_),
                       Severity::Info);

    QList<WhatsappChatListModel::ChatEntry> chats;
    // This reader lives only for this call; exports read through the reader held by the export
    // screen. A failed open leaves an empty list and logs the reason.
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
    const PagedSelectionModel::Row row = model_.rowAt(0, indexPath.row());
    // The cell shows the JID up to its at sign, so "12345@host" shows as "12345".
    return listCell(tableView, kCellIdentifier, 0, row, WhatsappDatabaseReader::beforeAt(row.key));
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

void WhatsappViewController::goOnGenerating() {
    // With nothing ticked, only a warning is shown and no export screen opens.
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
    // Each JID gets its own list because the export job takes only the first item of every entry.
    for (const QString& jid : model_.exportJids()) {
        jids.append(QStringList{jid});
    }
    auto exportScreen = std::make_shared<WhatsappMessagesViewController>(std::nullopt, jids);
    exportScreen->setWapDBPath(databasePath_);
    presentViewController(exportScreen, true);
    // Cleared after the screen is presented, so the list shows no ticks when the user comes back.
    model_.clearSelection();
    reloadList();
}

void WhatsappViewController::setTheTableView(std::shared_ptr<TableView> tableView) {
    tableView_ = std::move(tableView);
}
