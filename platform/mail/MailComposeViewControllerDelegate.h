#pragma once

#include "platform/mail/MailComposeResult.h"

#include <QString>

class MailComposeViewController;

// Told when the composer ends; the delegate dismisses it. error is empty unless the result is
// Failed, when it holds the last delivery's readable error.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void didFinishWithResult(MailComposeViewController* controller,
                                     MailComposeResult result, const QString& error) = 0;
};
