#pragma once

#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// The one-shot loopback listener the browser returns to after the authorisation page: it
// answers requests on 127.0.0.1 only, takes the first GET of the expected path whose "state"
// matches, hands its query on and closes. Anything else gets an error page and is forgotten; an
// answer on the expected path with another state is also reported as a stray (the browser
// finished some other link request). Interface thread only.
class DropboxLinkListener {
public:
    using Handler = std::function<void(const QUrlQuery& query)>;
    using StrayHandler = std::function<void()>;

    DropboxLinkListener(QString path, QString state, Handler handler);
    ~DropboxLinkListener();
    DropboxLinkListener(const DropboxLinkListener&) = delete;
    DropboxLinkListener& operator=(const DropboxLinkListener&) = delete;

    void setStrayHandler(StrayHandler handler) { strayHandler_ = std::move(handler); }
    // port 0 picks a free one.
    bool listen(quint16 port);
    quint16 port() const;
    bool isListening() const;
    void close();

private:
    void accept();
    void read(QTcpSocket* socket, const QByteArray& request);

    QString path_;
    QString state_;
    Handler handler_;
    StrayHandler strayHandler_;
    std::unique_ptr<QTcpServer> server_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
