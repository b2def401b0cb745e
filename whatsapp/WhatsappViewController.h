#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

class NavigationBar;
class TableView;

// The WhatsApp chat list as far as it goes for now: a title bar with "Go back" over an empty
// table.
class WhatsappViewController : public ViewController {
public:
    WhatsappViewController() = default;

    void viewDidLoad() override;
    void goBack();

private:
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<TableView> chatTable_;
};
