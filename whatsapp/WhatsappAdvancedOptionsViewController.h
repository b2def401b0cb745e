#pragma once

#include "export/AdvancedOptionsViewController.h"

// The options of a WhatsApp export: the shared page limit, prefix and right-to-left switch, and
// the body colours of received and sent WhatsApp messages in place of the SMS and iMessage ones.
class WhatsappAdvancedOptionsViewController : public AdvancedOptionsViewController {
public:
    WhatsappAdvancedOptionsViewController();
    ~WhatsappAdvancedOptionsViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    QString titleForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
};
