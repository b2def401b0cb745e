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

    // The next page, or the next numbered file once the page limit is passed.
    virtual void beginNewPage();
    // Hands the streaming run to the export worker; with the mixed-mode switch on, the base
    // class's mixed run instead.
    void loadMessagesForAddress() override;
    using MessagesViewController::drawText;
    // One message block; exactly 40.0 when a new page was begun instead of drawing.
    virtual float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                           const QString& name, const QString& subject, bool mms, float y);

    // Members kept by the renderer.
    qint64 extractionCounter() const;
    qint64 currentPage() const;
};
