#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A small SMTP server on 127.0.0.1 and an ephemeral port that takes one session and records it.
// Every wait inside it is bounded, so a confused client cannot hang a test.
class SmtpSink {
public:
    struct Options {
        int refuseRecipientCode = 0; // answer RCPT TO with this code instead of 250
        int refuseDataCode = 0;      // answer the end of DATA with this code instead of 250
        bool offerAuth = false;      // advertise AUTH PLAIN
    };
    struct Session {
        QString mailFrom;
        QStringList recipients;
        QByteArray data;      // the message as received, dot-stuffing undone
        QByteArray authPlain; // decoded AUTH PLAIN response ("\0user\0password")
        bool ended = false;
    };

    explicit SmtpSink(Options options);
    SmtpSink() : SmtpSink(Options{}) {}
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    // Waits until the session has ended (the client quit or went away).
    bool waitForSession(int timeoutMs = 10000);
    Session session();

private:
    void run();
    bool readLine(int fd, QByteArray& buffer, QByteArray& line);
    void reply(int fd, const QByteArray& text);

    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable ended_;
    Session session_;
    std::thread thread_;
};
