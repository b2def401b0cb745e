#include "app/ContactsAccessAlert.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

void ContactsAccessAlert::install() {
    ABAddressBook::setAccessPrompt([](const QString& question, std::function<void(bool)> answer) {
        if (MainQueue::isMainThread()) {
            ask(question, std::move(answer));
            return;
        }
        MainQueue::async(
            [question, answer = std::move(answer)]() mutable { ask(question, std::move(answer)); });
    });
}

void ContactsAccessAlert::ask(const QString& question, std::function<void(bool)> answer) {
    if (Window::keyWindow() == nullptr) {
        return;
    }
    auto prompt = std::make_shared<ContactsAccessAlert>(std::move(answer));
    prompt->alert_ = std::make_shared<AlertView>(question, QString(), prompt.get(),
                                                 QStringLiteral("Don't Allow"),
                                                 QStringList{QStringLiteral("OK")});
    prompt->self_ = prompt;
    prompt->alert_->show();
}

ContactsAccessAlert::ContactsAccessAlert(std::function<void(bool)> answer)
    : answer_(std::move(answer)) {
}

void ContactsAccessAlert::clickedButtonAtIndex(AlertView*, int buttonIndex) {
    if (answer_) {
        const auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(buttonIndex == 1);
    }
}

void ContactsAccessAlert::didDismissWithButtonIndex(AlertView*, int) {
    // Released on a later turn: the alert is still reporting to this delegate now.
    MainQueue::async([self = std::move(self_)] {});
}
