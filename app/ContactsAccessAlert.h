#pragma once

#include "platform/ui/AlertViewDelegate.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AlertView;

// The contacts access question as an alert inside the window: "Don't Allow" refuses, "OK"
// grants, Escape asks again later. The address book remembers the answer, so the alert comes
// once; the setting "contactsAccess" changes it afterwards.
class ContactsAccessAlert : public AlertViewDelegate,
                            public std::enable_shared_from_this<ContactsAccessAlert> {
public:
    // The choice, or no value when the question was put off.
    using Answer = std::function<void(std::optional<bool>)>;

    // Makes this alert the address book's access prompt.
    static void install();
    // Shows the question; `answer` hears the choice once. Without a window nothing is shown
    // and nothing is answered.
    static void ask(const QString& question, Answer answer);

    explicit ContactsAccessAlert(Answer answer);

    void clickedButtonAtIndex(AlertView* alertView, int buttonIndex) override;
    void didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;

private:
    Answer answer_;
    std::shared_ptr<AlertView> alert_;
    // Keeps the delegate alive while its alert shows.
    std::shared_ptr<ContactsAccessAlert> self_;
};
