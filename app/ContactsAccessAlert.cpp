#include "app/ContactsAccessAlert.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

void ContactsAccessAlert::install() {
    ABAddressBook::setAccessPrompt([](const QString& question, Answer answer) {
        if (MainQueue::isMainThread()) {
            ask(question, std::move(answer));
            return;
        }
        MainQueue::async(
            [question, answer = std::move(answer)]() mutable { ask(question, std::move(answer)); });
    });
}

void ContactsAccessAlert::ask(const QString& question, Answer answer) {
    if (Window::keyWindow() == nullptr) {
        return;
    }
    auto prompt = std::make_shared<ContactsAccessAlert>(std::move(answer));
    prompt->alert_ = std::make_shared<AlertView>(question, QString(), prompt.get(),
                                                 QStringLiteral("Don't Allow"),
                                                 QStringList{QStringLiteral("OK")});
    // A refusal is kept for good, so it takes a deliberate click; Escape only puts the
    // question off.
    prompt->alert_->setEscapeButtonIndex(-1);
    prompt->self_ = prompt;
    prompt->alert_->show();
}

ContactsAccessAlert::ContactsAccessAlert(Answer answer) : answer_(std::move(answer)) {
}

void ContactsAccessAlert::clickedButtonAtIndex(AlertView*, int buttonIndex) {
    if (answer_) {
        const auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(buttonIndex < 0 ? std::nullopt : std::optional<bool>(buttonIndex == 1));
    }
}

void ContactsAccessAlert::didDismissWithButtonIndex(AlertView*, int) {
    // Released on a later turn: the alert is still reporting to this delegate now.
    MainQueue::async([self = std::move(self_)] {});
}
