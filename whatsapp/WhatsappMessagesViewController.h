#pragma once

#include "export/FasterMessagesViewController.h"

#include <QString>
#include <functional>
#include <memory>

class WhatsappDatabaseReader;

// The export screen of a WhatsApp export: the SMS and iMessage export screen with its own
// generator (WhatsApp's tables), block drawing (WhatsApp headers and colours, text page breaks
// as plain pages), name lookup and option rows; the mixed mode is shown but cannot be switched
// on. The chosen JIDs come in the iMessage slot, one per entry.
class WhatsappMessagesViewController : public FasterMessagesViewController {
public:
    WhatsappMessagesViewController(std::optional<IdentifierList> gids,
                                   std::optional<IdentifierList> guids);
    ~WhatsappMessagesViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    void loadMessagesForAddress() override;
    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString& subject, bool mms, float y) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // The partner name stored for the JID, or the JID itself.
    QString getName(const QString& address) override;

    QString wapDBPath() const { return wapDBPath_; }
    void setWapDBPath(const QString& path) { wapDBPath_ = path; }

private:
    QString wapDBPath_;
    // Shared with the export job, whose run reads through it.
    std::shared_ptr<WhatsappDatabaseReader> wapReader_;
};
