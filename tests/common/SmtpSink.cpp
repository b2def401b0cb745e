/*
 * Runs a one-client SMTP server for tests on a loopback port chosen by the kernel. A background
 * thread accepts a single connection, answers each command with a canned reply, and records the
 * sender, recipients, message body and any AUTH PLAIN credentials in session_. The constructor
 * binds the socket and starts the thread. waitForSession blocks on the condition variable until
 * run marks the session ended, and session() copies the record out under the same mutex. Every
 * wait polls in 100 ms steps and checks stop_, so setting it ends the thread at its next check.
 */
#include "tests/common/SmtpSink.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Bound in milliseconds on both the wait for a client and the silence allowed while reading a
// line; at 100 ms per poll this is 100 steps.
constexpr int kIdleLimitMs = 10000;
}

SmtpSink::SmtpSink(Options options) : options_(options) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads the real one back for
    // port().
    address.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started only after the socket is bound and listening, because run polls listenFd_ straight
    // away.
    thread_ = std::thread([this] { run(); });
}

SmtpSink::~SmtpSink() {
    // Makes the accept loop and readLine return at their next 100 ms poll, so the join below does
    // not wait out the idle limit.
    stop_ = true;
    // Joined before the listening socket is closed, so run never polls a closed descriptor.
    thread_.join();
    ::close(listenFd_);
}

// Returns false if timeoutMs passes before run sets session_.ended; the predicate also covers a
// notify that came before this wait started.
bool SmtpSink::waitForSession(int timeoutMs) {
    std::unique_lock guard(lock_);
    return ended_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [this] { return session_.ended; });
}

// Copied under the lock, so the caller gets a consistent snapshot even while run is still writing.
SmtpSink::Session SmtpSink::session() {
    std::lock_guard guard(lock_);
    return session_;
}

// Only the last line gets its CRLF here; multi-line replies such as EHLO's carry their own CRLFs
// between lines. Send errors are ignored, and a gone client shows up as a failing readLine.
void SmtpSink::reply(int fd, const QByteArray& text) {
    const QByteArray line = text + "\r\n";
    (void)::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL);
}

// Bytes past the first CRLF stay in buffer for the next call, so pipelined commands and DATA lines
// are not lost. Returns false on stop_, after 10 s with no new bytes, or when the peer closes or
// recv fails.
bool SmtpSink::readLine(int fd, QByteArray& buffer, QByteArray& line) {
    int idle = 0;
    while (!buffer.contains("\r\n")) {
        if (stop_ || idle >= kIdleLimitMs) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        // An empty or failed poll counts 100 ms of silence, and any received bytes reset the
        // count, so the limit measures silence rather than total time.
        if (::poll(&p, 1, 100) <= 0) {
            idle += 100;
            continue;
        }
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<qsizetype>(n));
        idle = 0;
    }
    const qsizetype end = buffer.indexOf("\r\n");
    line = buffer.left(end);
    // For example, buffer "NOOP\r\nQUIT\r\n" yields line "NOOP" and leaves "QUIT\r\n".
    buffer.remove(0, end + 2);
    return true;
}

void SmtpSink::run() {
    int fd = -1;
    // Up to 100 polls of 100 ms; if no client connects in time or stop_ is set, fd stays -1 and
    // the session is marked ended with no exchange.
    for (int waited = 0; fd < 0 && waited < kIdleLimitMs && !stop_; waited += 100) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    if (fd >= 0) {
        reply(fd, "220 sink ESMTP");
        QByteArray buffer;
        QByteArray line;
        // Set after a bare AUTH PLAIN, so the next line is taken as base64 credentials rather than
        // as a command.
        bool awaitingAuth = false;
        while (readLine(fd, buffer, line)) {
            // Commands are matched on an upper-cased copy, but arguments are cut from the original
            // line so they keep their case.
            const QByteArray upper = line.toUpper();
            if (awaitingAuth) {
                awaitingAuth = false;
                std::lock_guard guard(lock_);
                session_.authPlain = QByteArray::fromBase64(line);
                reply(fd, "235 2.7.0 Authenticated");
            } else if (upper.startsWith("EHLO")) {
                reply(fd, options_.offerAuth ? "250-sink\r\n250-AUTH PLAIN\r\n250 8BITMIME"
                                             : "250-sink\r\n250 8BITMIME");
            } else if (upper.startsWith("HELO")) {
                reply(fd, "250 sink");
            } else if (upper.startsWith("AUTH PLAIN")) {
                // mid(10) skips "AUTH PLAIN"; an empty remainder means the client sends its
                // credentials after the 334 prompt.
                const QByteArray initial = line.mid(10).trimmed();
                if (initial.isEmpty()) {
                    awaitingAuth = true;
                    reply(fd, "334 ");
                } else {
                    std::lock_guard guard(lock_);
                    session_.authPlain = QByteArray::fromBase64(initial);
                    reply(fd, "235 2.7.0 Authenticated");
                }
            } else if (upper.startsWith("MAIL FROM:")) {
                std::lock_guard guard(lock_);
                // mid(10) drops "MAIL FROM:"; any angle brackets the client sent stay in the
                // stored address.
                session_.mailFrom = QString::fromUtf8(line.mid(10).trimmed());
                reply(fd, "250 2.1.0 Ok");
            } else if (upper.startsWith("RCPT TO:")) {
                {
                    std::lock_guard guard(lock_);
                    // mid(8) drops "RCPT TO:"; the recipient is recorded even when the reply
                    // refuses it.
                    session_.recipients.append(QString::fromUtf8(line.mid(8).trimmed()));
                }
                reply(fd, options_.refuseRecipientCode
                              ? QByteArray::number(options_.refuseRecipientCode) +
                                    " 5.1.1 Mailbox unavailable"
                              : QByteArray("250 2.1.5 Ok"));
            } else if (upper == "DATA") {
                reply(fd, "354 End data with <CR><LF>.<CR><LF>");
                QByteArray data;
                bool complete = false;
                while (readLine(fd, buffer, line)) {
                    // A lone "." ends the data. Otherwise one leading dot is removed, so "..x" is
                    // stored as ".x", and each line gets its CRLF back.
                    if (line == ".") {
                        complete = true;
                        break;
                    }
                    data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
                }
                // If the client goes away or idles out before the terminator, no data is stored
                // and the session ends.
                if (!complete) {
                    break;
                }
                {
                    std::lock_guard guard(lock_);
                    session_.data = data;
                }
                // The body is recorded even when refuseDataCode makes the reply a refusal.
                reply(fd, options_.refuseDataCode
                              ? QByteArray::number(options_.refuseDataCode) + " 5.7.1 Rejected"
                              : QByteArray("250 2.0.0 Queued"));
            } else if (upper == "QUIT") {
                reply(fd, "221 2.0.0 Bye");
                break;
            } else if (upper == "RSET" || upper == "NOOP") {
                reply(fd, "250 2.0.0 Ok");
            } else {
                reply(fd, "502 5.5.2 Command not recognised");
            }
        }
        ::close(fd);
    }
    // Reached on every path, including when no client ever came, so waitForSession always wakes.
    std::lock_guard guard(lock_);
    session_.ended = true;
    ended_.notify_all();
}
