#pragma once

#include "export/FasterMessagesViewController.h"

#include <QString>
#include <memory>

class WhatsappDatabaseReader;

// The export screen of a WhatsApp export: the SMS and iMessage export screen with its own job
// (WhatsApp's tables, its block look and names, text page breaks as plain pages) and option
// rows; the mixed mode is shown but cannot be switched on. The chosen JIDs come in the iMessage
// slot, one per entry.
class WhatsappMessagesViewController : public FasterMessagesViewController {
public:
    WhatsappMessagesViewController(std::optional<IdentifierList> gids,
                                   std::optional<IdentifierList> guids);
    ~WhatsappMessagesViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    void loadMessagesForAddress() override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    QString wapDBPath() const { return wapDBPath_; }
    void setWapDBPath(const QString& path) { wapDBPath_ = path; }

private:
    QString wapDBPath_;
    // Shared with the export job, whose run reads through it.
    std::shared_ptr<WhatsappDatabaseReader> wapReader_;
};
