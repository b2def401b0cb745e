#pragma once

// How a mail composer ended.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };
