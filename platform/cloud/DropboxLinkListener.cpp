/*
 * Waits on the loopback interface for the browser's single redirect after authorisation. listen()
 * opens a QTcpServer, and accept() adopts each incoming socket. Each socket's data is buffered
 * until the end of the headers, and read() then judges the request line. Every request gets a
 * short HTML page. The matching answer closes the listener and queues the handler on MainQueue.
 * The shared alive_ flag is captured by socket and queued lambdas, so any that run after the
 * listener is destroyed do nothing.
 */
#include "platform/cloud/DropboxLinkListener.h"

#include "platform/foundation/MainQueue.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
// A browser's request line and headers fit easily; anything bigger is not the answer.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

void reply(QTcpSocket* socket, const char* status, const QByteArray& text) {
    const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Papyrant"
                            "</title></head><body><p>" +
                            text + "</p></body></html>";
    // Connection: close with an exact Content-Length lets the browser end the page without
    // waiting. disconnectFromHost closes only once the queued bytes are written.
    socket->write(QByteArray("HTTP/1.1 ") + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                  "Connection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}
} // namespace

DropboxLinkListener::DropboxLinkListener(QString path, QString state, Handler handler)
    : path_(std::move(path)), state_(std::move(state)), handler_(std::move(handler)) {
}

DropboxLinkListener::~DropboxLinkListener() {
    *alive_ = false;
    close();
}

bool DropboxLinkListener::listen(quint16 port) {
    // Calling listen again replaces any earlier server.
    close();
    server_ = std::make_unique<QTcpServer>();
    server_->setMaxPendingConnections(4);
    // The server is the connection's context, so the slot dies with the server and never calls
    // into a closed listener.
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(),
                     [this] { accept(); });
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        // Resetting on failure makes port() return 0 and isListening() false.
        server_.reset();
        return false;
    }
    return true;
}

quint16 DropboxLinkListener::port() const {
    return server_ ? server_->serverPort() : 0;
}

bool DropboxLinkListener::isListening() const {
    return server_ && server_->isListening();
}

void DropboxLinkListener::close() {
    if (server_) {
        server_->close();
        // Open connections belong to the server object; let them finish their reply.
        server_.release()->deleteLater();
    }
}

void DropboxLinkListener::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Sockets outlive the server's closing so the last one can send its page.
        socket->setParent(nullptr);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        // Per connection: answered ensures only the first complete header block is judged. Data
        // arriving later is still drained but ignored.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket, buffer, answered, alive = alive_] {
                             buffer->append(socket->readAll());
                             if (*answered) {
                                 return;
                             }
                             if (!*alive) {
                                 socket->abort();
                             } else if (buffer->contains("\r\n\r\n")) {
                                 *answered = true;
                                 // The blank line ending the headers is enough, because the answer
                                 // is a GET that carries its data in the query.
                                 read(socket, *buffer);
                             } else if (buffer->size() > kMaxRequestBytes) {
                                 *answered = true;
                                 // More than 16384 bytes without a header end is refused once.
                                 reply(socket, "431 Request Header Fields Too Large", "");
                             }
                         });
    }
}

void DropboxLinkListener::read(QTcpSocket* socket, const QByteArray& request) {
    // For example, "GET /auth?code=x&state=y HTTP/1.1" splits into three parts. Any other shape or
    // method is refused.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET") {
        reply(socket, "405 Method Not Allowed", "Not available.");
        return;
    }
    // StrictMode leaves a badly encoded target invalid, and an invalid target gets the 404.
    const QUrl target = QUrl::fromEncoded(requestLine.at(1), QUrl::StrictMode);
    const QUrlQuery query(target);
    if (!target.isValid() || target.path() != path_) {
        reply(socket, "404 Not Found", "Not found.");
        return;
    }
    // An empty state_ refuses everything, including an answer that omits state.
    if (state_.isEmpty() || query.queryItemValue(QStringLiteral("state")) != state_) {
        reply(socket, "400 Bad Request", "This answer does not belong to the pending link.");
        if (strayHandler_) {
            MainQueue::async([handler = strayHandler_, alive = alive_] {
                if (*alive) {
                    handler();
                }
            });
        }
        return;
    }
    // The presence of code only picks the page's wording. The query goes to the handler either
    // way, and the handler decides the outcome.
    const bool linked = query.hasQueryItem(QStringLiteral("code"));
    reply(socket, "200 OK",
          linked ? "Papyrant received the authorisation. You can close this page and return to "
                   "Papyrant."
                 : "The link was not completed. You can close this page.");
    // One answer only: the state is spent and nothing further is accepted.
    state_.clear();
    close();
    // The handler runs later on the main queue. This matters because it may destroy this listener
    // while read() is still on the stack.
    MainQueue::async([handler = handler_, query, alive = alive_] {
        if (*alive) {
            handler(query);
        }
    });
}
