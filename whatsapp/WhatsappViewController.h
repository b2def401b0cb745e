#pragma once

#include "conversations/PagedListViewController.h"
#include "whatsapp/WhatsappChatListModel.h"

#include <QString>
#include <cstdint>
#include <memory>

class NavigationBar;
class TableView;
class TableViewCell;

// The WhatsApp chat list: finds WhatsApp's store when its view loads, shows the chats 50 to a
// page with a search bar, lets the user tick chats and hands the ticked ones, with the store's
// path, to a new WhatsApp export screen. The lists, paging and selection live in
// WhatsappChatListModel; the store is read by WhatsappDatabaseReader.
class WhatsappViewController : public PagedListViewController {
public:
    static inline const QString kCellIdentifier = QStringLiteral("WhatsappChatCell");

    WhatsappViewController();
    ~WhatsappViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    // Finds the store and reads its chats; the selection starts empty.
    void loadConversations();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;

    void addSelection(const QString& jid);
    std::int64_t indexOfSelection(const QString& jid) const;
    std::int64_t originalIndexOfSelection(const QString& jid) const;
    void goOnGenerating() override;

    std::shared_ptr<TableView> theTableView() const { return tableView_; }
    void setTheTableView(std::shared_ptr<TableView> tableView);
    QString whatsAppDir() const { return whatsAppDir_; }
    void setWhatsAppDir(const QString& whatsAppDir) { whatsAppDir_ = whatsAppDir; }
    std::shared_ptr<NavigationBar> navBar() const { return titleBar_; }
    void setNavBar(std::shared_ptr<NavigationBar> navBar) { titleBar_ = std::move(navBar); }

    // The store the list was read from and the export will read.
    QString databasePath() const { return databasePath_; }
    const WhatsappChatListModel& model() const { return model_; }

protected:
    PagedSelectionModel& listModel() override { return model_; }

private:
    WhatsappChatListModel model_;
    QString whatsAppDir_;
    QString databasePath_;
};
