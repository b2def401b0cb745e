#pragma once

#include "platform/mail/MailDeliveryResult.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpServerSettings.h"

#include <functional>

// Delivers a message over SMTP with libcurl. The message's sender is the settings' sender
// address; the envelope recipients are its To addresses. Certificates are always verified; with
// "starttls" the upgrade is required, never optional.
class SmtpSender {
public:
    // Blocks until the server has accepted or refused the message (off the interface thread).
    static MailDeliveryResult send(const MailMessage& message, const SmtpServerSettings& server);
    // Sends on a background thread and reports on the interface thread.
    static void sendAsync(const MailMessage& message, const SmtpServerSettings& server,
                          std::function<void(const MailDeliveryResult&)> done);
};
