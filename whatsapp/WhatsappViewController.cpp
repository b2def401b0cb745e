#include "whatsapp/WhatsappViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "support/VelmoraLocalization.h"

void WhatsappViewController::viewDidLoad() {
    auto* localization = VelmoraLocalization::sharedInstance();
    const QRectF bounds = view()->bounds();
    const double top = Screen::statusBarHeight();
    view()->setBackgroundColor(Color::whiteColor());

    titleBar_ = std::make_shared<NavigationBar>(QRectF(0, top, bounds.width(), 44));
    auto item = std::make_shared<NavigationItem>(QStringLiteral("WhatsApp"));
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        localization->translationFor(QStringLiteral("Go back")), BarButtonItemStyle::Done, this,
        &WhatsappViewController::goBack));
    titleBar_->pushNavigationItem(item, false);
    view()->addSubview(titleBar_);

    chatTable_ = std::make_shared<TableView>(
        QRectF(0, top + 44, bounds.width(), bounds.height() - top - 44));
    view()->addSubview(chatTable_);
}

void WhatsappViewController::goBack() {
    dismissModalViewControllerAnimated(true);
}
