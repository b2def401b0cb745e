#pragma once

#include "export/MessagesViewController.h"

// The SMS and iMessage export screen: its worker streams the chosen conversations onto PDF
// pages as it reads them.
class FasterMessagesViewController : public MessagesViewController {
public:
    FasterMessagesViewController(std::optional<IdentifierList> gids,
                                 std::optional<IdentifierList> guids);
    ~FasterMessagesViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    // Hands the streaming run to the export worker; with the mixed-mode switch on, the base
    // class's mixed run instead.
    void loadMessagesForAddress() override;

    // The export's members as the last run left them.
    qint64 extractionCounter() const { return members_.extractionCounter; }
    qint64 currentPage() const { return members_.currentPage; }
};
