/*
 * Builds the start screen with two list buttons and an about button, laid out from the view's
 * bounds when the view loads. The first list comes from a factory that other code installs through
 * setSMSViewControllerFactory; it is held in a function-local static shared by every instance. The
 * second list and the about screen are created here. On systems whose version starts with 7,
 * loading the view also calls the contacts bundle with a new address book.
 */
#include "app/WelcomeViewController.h"

#include "app/SettingsViewController.h"
#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "support/ContactsBundleCall.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappViewController.h"

#include <exception>

namespace {
WelcomeViewController::ScreenFactory& smsFactory() {
    // Being function-local, the factory exists before the first setter call, however early that
    // call comes.
    static WelcomeViewController::ScreenFactory factory;
    return factory;
}

std::shared_ptr<Label> caption(const QRectF& frame, const QString& text) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(Font::systemFontOfSize(11));
    return label;
}
} // namespace

WelcomeViewController::WelcomeViewController() = default;

WelcomeViewController::~WelcomeViewController() = default;

void WelcomeViewController::setSMSViewControllerFactory(ScreenFactory factory) {
    smsFactory() = std::move(factory);
}

// Built at the size the window gives it, so no resizing moves the buttons away from their
// captions afterwards.
void WelcomeViewController::loadView() {
    setView(std::make_shared<View>(Screen::mainScreen().bounds()));
}

void WelcomeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto* localization = VelmoraLocalization::sharedInstance();
    const std::shared_ptr<View> root = view();
    // Every frame below derives from these values: on a 320 by 480 view the first button sits at x
    // 25, the second at x 205, and the about button at 220, 410.
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    root->setBackgroundColor(Color::whiteColor());
    root->setAutoresizingMask(AutoresizingFlag::FlexibleWidth | AutoresizingFlag::FlexibleHeight);

    auto titleLabel = std::make_shared<Label>(QRectF(0, 0, w, 100));
    titleLabel->setText(localization->translationFor(QStringLiteral("WELCOME")));
    titleLabel->setTextAlignment(TextAlignment::Center);
    root->addSubview(titleLabel);

    auto smsButton = Button::buttonWithType(ButtonType::Custom);
    smsButton->setFrame(QRectF(w / 2 - 135, 120, 90, 90));
    smsButton->setTitle(localization->translationFor(QStringLiteral("EFMA")));
    smsButton->setImage(Image::imageNamed(QStringLiteral("sms.png")));
    smsButton->setAutoresizingMask(AutoresizingFlag::FlexibleLeftMargin |
                                   AutoresizingFlag::FlexibleTopMargin);
    smsButton->addTarget(this, &WelcomeViewController::presentSMSViewController,
                         ControlEvent::TouchUpInside);
    const QRectF smsFrame = smsButton->frame();
    auto smsCaption =
        caption(QRectF(smsFrame.x(), smsFrame.y() + smsFrame.height() + 15, smsFrame.width(), 15),
                QStringLiteral("SMS-iMessage"));
    root->addSubview(smsButton);
    root->addSubview(smsCaption);

    // The WhatsApp entry is shown like the SMS one, so the WhatsApp list can be reached.
    auto wapButton = Button::buttonWithType(ButtonType::Custom);
    wapButton->setFrame(QRectF(w / 2 + 45, 120, 90, 90));
    wapButton->setTitle(localization->translationFor(QStringLiteral("EFWA")));
    wapButton->setImage(Image::imageNamed(QStringLiteral("wap.png")));
    wapButton->addTarget(this, &WelcomeViewController::presentWhatsappViewController,
                         ControlEvent::TouchUpInside);
    wapButton->setCornerRadius(16);
    wapButton->setMasksToBounds(true);
    // The two buttons take opposite flexible margins, so on a resize the first keeps its distance
    // from the right edge and the second from the left.
    wapButton->setAutoresizingMask(AutoresizingFlag::FlexibleRightMargin |
                                   AutoresizingFlag::FlexibleTopMargin);
    auto wapCaption = caption(QRectF(w / 2 + 45, 225, 90, 15), QStringLiteral("WhatsApp"));
    root->addSubview(wapButton);
    root->addSubview(wapCaption);

    auto aboutButton = Button::buttonWithType(ButtonType::InfoDark);
    aboutButton->setFrame(QRectF(w - 100, h - 70, 80, 40));
    aboutButton->setTitle(QStringLiteral("  About"));
    aboutButton->addTarget(this, &WelcomeViewController::openSettings, ControlEvent::TouchUpInside);
    root->addSubview(aboutButton);

    // This is a plain prefix test: "7.1" matches, while "6.1" or "10.0" do not.
    if (Device::systemVersion().startsWith(u'7')) {
        callContactsBundle();
    }
}

void WelcomeViewController::callContactsBundle() {
    ABAddressBookRef addressBook = ABAddressBook::create();
    if (!addressBook) {
        VelmoraLogger::log(QStringLiteral("CANNOT CREATE AB"), Severity::Critical);
    }
    try {
        // An exception from the call is logged as critical and goes no further, so the view
        // finishes loading.
        ContactsBundleCall::callWithAddressBook(addressBook);
    } catch (const std::exception& e) {
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
    // The address book is released here, once the call has returned or thrown.
    addressBook.reset();
}

void WelcomeViewController::openSettings() {
    // The member keeps the about screen referenced while it shows; each tap replaces it with a new
    // one.
    sVC_ = std::make_shared<SettingsViewController>();
    presentModalViewController(sVC_, true);
}

void WelcomeViewController::presentSMSViewController() {
    const ScreenFactory& factory = smsFactory();
    // An empty factory or a null result falls back to a blank controller, so a tap always presents
    // something.
    std::shared_ptr<ViewController> list = factory ? factory() : nullptr;
    if (!list) {
        list = std::make_shared<ViewController>();
    }
    presentModalViewController(list, true);
}

void WelcomeViewController::presentWhatsappViewController() {
    presentModalViewController(std::make_shared<WhatsappViewController>(), true);
}

void WelcomeViewController::viewDidUnload() {
    ViewController::viewDidUnload();
}

bool WelcomeViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}
