/*
 * Delivers one message over SMTP through a libcurl easy handle. send() checks the settings and
 * recipients, fetches a password when a user name is set, configures the handle, then streams the
 * MIME text from a MailMessageReader through readMessage until curl_easy_perform returns. Failures
 * become readable sentences: a reader error first, otherwise libcurl's code mapped by describe().
 * The reader, the recipient list and the error buffer are locals that libcurl points at, so they
 * must live until curl_easy_perform returns. sendAsync runs send() on a background thread and
 * hands the result to the main queue.
 */
#include "platform/mail/SmtpSender.h"

#include "platform/foundation/BackgroundThread.h"
#include "platform/foundation/MainQueue.h"
#include "platform/mail/MailMessageReader.h"
#include "platform/mail/SmtpPassword.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {
// These deleters let unique_ptr free the easy handle and the recipient list on every return path
// of send().
struct CurlEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl's read callback asks the reader for up to size*count bytes. A count of 0 ends the
// upload. The reader's -1 (an unreadable attachment file) becomes CURL_READFUNC_ABORT, so
// curl_easy_perform returns CURLE_ABORTED_BY_CALLBACK and send() reports the reader's errorString.
size_t readMessage(char* buffer, size_t size, size_t count, void* userdata) {
    auto* reader = static_cast<MailMessageReader*>(userdata);
    const qint64 n = reader->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

MailDeliveryResult failure(const QString& error) {
    return MailDeliveryResult{false, error};
}

QString serverName(const SmtpServerSettings& server) {
    return QStringLiteral("%1:%2").arg(server.host).arg(server.port);
}

QByteArray serverUrl(const SmtpServerSettings& server) {
    const QByteArray host =
        server.host.contains(u':') ? "[" + server.host.toLatin1() + "]" : server.host.toLatin1();
    const QByteArray scheme = server.tls == SmtpServerSettings::Tls::Tls ? "smtps" : "smtp";
    return scheme + "://" + host + ':' + QByteArray::number(server.port);
}

// The libcurl code picks the message first. The error buffer's text is preferred over the generic
// strerror text as detail. For other codes, a server reply of 400 or above names the refusal: a
// reply of 550 gives "The mail server refused the message (550): ...".
QString describe(CURLcode code, const char* errorBuffer, const SmtpServerSettings& server,
                 long responseCode) {
    const QString detail =
        QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The mail server %1 could not be found.").arg(server.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to the mail server %1.").arg(serverName(server));
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The mail server %1 did not answer in time.").arg(serverName(server));
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("The mail server refused the user name or password.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("The mail server %1 does not offer an encrypted connection "
                              "(STARTTLS).")
            .arg(serverName(server));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("The secure connection to the mail server %1 failed: %2")
            .arg(serverName(server), detail);
    default:
        break;
    }
    if (responseCode >= 400) {
        return QStringLiteral("The mail server refused the message (%1): %2")
            .arg(responseCode)
            .arg(detail);
    }
    return QStringLiteral("The mail could not be sent: %1").arg(detail);
}
} // namespace

// All checks run before any keyring or network work, so a bad configuration fails at once with a
// reason. The first invalid recipient is named, with its whitespace simplified.
MailDeliveryResult SmtpSender::send(const MailMessage& original, const SmtpServerSettings& server) {
    if (!SmtpServerSettings::isValidHost(server.host) || server.port < 1 || server.port > 65535) {
        return failure(QStringLiteral("No valid mail server is configured."));
    }
    if (!MailMessage::isValidAddress(server.sender)) {
        return failure(
            QStringLiteral("The sender address \"%1\" is not valid.").arg(server.sender));
    }
    if (original.toRecipients().isEmpty()) {
        return failure(QStringLiteral("Add at least one recipient."));
    }
    for (const QString& recipient : original.toRecipients()) {
        if (!MailMessage::isValidAddress(recipient)) {
            return failure(QStringLiteral("\"%1\" is not a valid e-mail address.")
                               .arg(recipient.simplified()));
        }
    }

    QByteArray password;
    // Only an account with a user name needs a password; without one, no credentials are set on
    // the handle.
    if (!server.user.isEmpty()) {
        // Never hand a password to a connection that anyone on the network could read.
        if (server.tls == SmtpServerSettings::Tls::None && !server.isLoopback()) {
            return failure(QStringLiteral("The mail account needs a password, which is only sent "
                                          "over an encrypted connection: set smtp/tls to "
                                          "starttls or tls."));
        }
        // This may block for up to two minutes while the keyring waits for the user to unlock it.
        const std::optional<QByteArray> found = SmtpPassword::lookup(server.host, server.user);
        if (!found) {
            return failure(QStringLiteral("No password for the mail account %1 on %2: set "
                                          "PAPYRANT_SMTP_PASSWORD or store it in the keyring.")
                               .arg(server.user, server.host));
        }
        password = std::move(*found);
    }

    // curl_global_init must run once per process before any easy handle is made. call_once ensures
    // this even when several sends start at the same moment.
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    if (!curl) {
        return failure(QStringLiteral("The mail could not be sent: out of memory."));
    }
    // The message is copied so that the reader's headers carry the settings' sender, while the
    // caller's message is left unchanged.
    MailMessage message = original;
    message.setSender(server.sender);
    MailMessageReader reader(message);

    // The envelope recipients are the To addresses, each wrapped in angle brackets.
    curl_slist* rawRecipients = nullptr;
    for (const QString& recipient : message.toRecipients()) {
        rawRecipients =
            curl_slist_append(rawRecipients, ('<' + recipient.toLatin1() + '>').constData());
    }
    const std::unique_ptr<curl_slist, CurlListDeleter> recipients(rawRecipients);

    // libcurl writes its detailed error text here. The buffer starts empty so describe() can tell
    // whether anything was written.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = serverUrl(server);
    const QByteArray from = '<' + server.sender.toLatin1() + '>';
    const QByteArray user = server.user.toUtf8();
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // libcurl must not use signals for its timeouts here, because send() runs off the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled server ends the attempt instead of hanging the send for ever.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    // Peer and host-name verification stay on in every TLS mode.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // CURLUSESSL_ALL makes the upgrade mandatory. A server without STARTTLS fails with
    // CURLE_USE_SSL_FAILED instead of continuing in plain text.
    if (server.tls == SmtpServerSettings::Tls::StartTls) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, &reader);

    const CURLcode code = curl_easy_perform(h);
    // The password bytes are overwritten once libcurl is done with them, whether or not the send
    // succeeded.
    password.fill('\0');
    if (code == CURLE_OK) {
        return MailDeliveryResult{true, QString()};
    }
    // An abort that carries a reader error means an attachment could not be read. That message
    // says more than libcurl's does.
    if (code == CURLE_ABORTED_BY_CALLBACK && !reader.errorString().isEmpty()) {
        return failure(reader.errorString());
    }
    // This is the last SMTP reply code, or 0 when the server never replied.
    long responseCode = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &responseCode);
    return failure(describe(code, errorBuffer, server, responseCode));
}

void SmtpSender::sendAsync(const MailMessage& message, const SmtpServerSettings& server,
                           std::function<void(const MailDeliveryResult&)> done) {
    // The message, settings and callback are captured by value, so the caller's objects may be
    // gone before the send ends.
    BackgroundThread::start([message, server, done = std::move(done)] {
        const MailDeliveryResult result = send(message, server);
        MainQueue::async([done, result] { done(result); });
    });
}
