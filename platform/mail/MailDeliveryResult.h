#pragma once

#include <QString>

// The outcome of one delivery: sent, or not sent with a message the user can read.
struct MailDeliveryResult {
    bool sent = false;
    QString error;
};
