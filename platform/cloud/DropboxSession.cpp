#include "platform/cloud/DropboxSession.h"

#include "platform/cloud/CloudSessionDelegate.h"
#include "platform/cloud/DropboxHttp.h"
#include "platform/cloud/DropboxLinkListener.h"
#include "platform/foundation/ConsoleLog.h"
#include "platform/ui/Application.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

const QString DropboxSession::kRootAppFolder = QStringLiteral("sandbox");
const QString DropboxSession::kRootDropbox = QStringLiteral("dropbox");

namespace {
const QString kRedirectPath = QStringLiteral("/auth");
// The link answer as the application's URL scheme carries it: db-<key>://oauth2/token?code=...
const QString kAnswerHost = QStringLiteral("oauth2");

// Characters from the unreserved set, drawn from the system's random source.
QString randomText(int length) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        text.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(66)]));
    }
    return text;
}

QString codeChallenge(const QString& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray formEncoded(const QList<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body.append('&');
        }
        body.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    }
    return body;
}
} // namespace

DropboxSession::DropboxSession(const QString& appKey, const QString& appSecret, const QString& root)
    : appKey_(appKey), appSecret_(appSecret), root_(root), settings_(DropboxSettings::current()) {
    const auto previous = std::dynamic_pointer_cast<DropboxSession>(sharedSession());
    if (previous && previous->appKey_ == appKey_ && previous->root_ == root_) {
        std::lock_guard guard(previous->tokenLock_);
        accessToken_ = previous->accessToken_;
        userId_ = previous->userId_;
    }
}

DropboxSession::~DropboxSession() {
    cancelPendingLink();
    if (revoker_.joinable()) {
        revoker_.join();
    }
}

QString DropboxSession::urlScheme() const {
    return QStringLiteral("db-") + appKey_;
}

bool DropboxSession::isLinked() const {
    std::lock_guard guard(tokenLock_);
    return !accessToken_.isEmpty();
}

QString DropboxSession::accessToken() const {
    std::lock_guard guard(tokenLock_);
    return accessToken_;
}

void DropboxSession::cancelPendingLink() {
    listener_.reset();
    verifier_.clear();
    state_.clear();
    redirectURL_.clear();
}

bool DropboxSession::link() {
    cancelPendingLink();
    if (!DropboxSettings::isAllowedBase(settings_.authorizeBase)) {
        ConsoleLog::write(QStringLiteral("Cloud link: the authorisation address is not https"));
        return false;
    }
    verifier_ = randomText(64);
    state_ = randomText(32);
    listener_ = std::make_unique<DropboxLinkListener>(
        kRedirectPath, state_, [this](const QUrlQuery& query) { answerArrived(query); });
    if (!listener_->listen(settings_.redirectPort)) {
        ConsoleLog::write(QStringLiteral("Cloud link: cannot listen on 127.0.0.1:%1")
                              .arg(settings_.redirectPort));
        cancelPendingLink();
        return false;
    }
    redirectURL_ =
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(listener_->port()).arg(kRedirectPath));

    QUrl url =
        DropboxSettings::endpoint(settings_.authorizeBase, QStringLiteral("/oauth2/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), appKey_);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge(verifier_));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectURL_.toString());
    query.addQueryItem(QStringLiteral("state"), state_);
    url.setQuery(query);
    Application* application = Application::sharedApplication();
    if (application == nullptr || !application->openURL(url)) {
        ConsoleLog::write(QStringLiteral("Cloud link: no browser could be opened"));
        cancelPendingLink();
        return false;
    }
    return true;
}

void DropboxSession::answerArrived(const QUrlQuery& query) {
    QUrl url;
    url.setScheme(urlScheme());
    url.setHost(kAnswerHost);
    url.setPath(QStringLiteral("/token"));
    url.setQuery(query);
    if (Application* application = Application::sharedApplication()) {
        application->handleOpenURL(url);
    } else {
        handleOpenURL(url);
    }
}

bool DropboxSession::handleOpenURL(const QUrl& url) {
    if (url.scheme().compare(urlScheme(), Qt::CaseInsensitive) != 0 || url.host() != kAnswerHost ||
        url.path() != QStringLiteral("/token")) {
        return false;
    }
    const QUrlQuery query(url);
    // An answer to no pending link, or to another one, links nothing; the state is spent on
    // the first answer that carries it.
    if (state_.isEmpty() || query.queryItemValue(QStringLiteral("state")) != state_) {
        return true;
    }
    const QString verifier = verifier_;
    const QString redirect = redirectURL_.toString();
    cancelPendingLink();
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        return true;
    }

    DropboxHttp::Request request;
    request.url = DropboxSettings::endpoint(settings_.apiBase, QStringLiteral("/oauth2/token"));
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body =
        formEncoded({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("client_id"), appKey_},
                     {QStringLiteral("code_verifier"), verifier},
                     {QStringLiteral("redirect_uri"), redirect}});
    request.timeoutSeconds = 30;
    const DropboxHttp::Response response = DropboxHttp::post(request, settings_.caFile);
    if (response.status != 200) {
        ConsoleLog::write(
            QStringLiteral("Cloud link: %1").arg(DropboxHttp::describeFailure(response)));
        return true;
    }
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    const QString token = answer.value(QStringLiteral("access_token")).toString();
    if (token.isEmpty()) {
        ConsoleLog::write(QStringLiteral("Cloud link: the service sent no access token"));
        return true;
    }
    std::lock_guard guard(tokenLock_);
    accessToken_ = token;
    userId_ = answer.value(QStringLiteral("uid")).toString();
    return true;
}

void DropboxSession::unlinkAll() {
    cancelPendingLink();
    QString token;
    {
        std::lock_guard guard(tokenLock_);
        token = std::exchange(accessToken_, QString());
        userId_.clear();
    }
    if (token.isEmpty()) {
        return;
    }
    if (revoker_.joinable()) {
        revoker_.join();
    }
    // Revoking is the service's business; the token is gone here already, so the interface
    // need not wait for the answer.
    DropboxHttp::Request request;
    request.url =
        DropboxSettings::endpoint(settings_.apiBase, QStringLiteral("/2/auth/token/revoke"));
    request.headers = {QByteArray("Authorization: Bearer ") + token.toLatin1()};
    request.timeoutSeconds = 30;
    const QString caFile = settings_.caFile;
    revoker_ = std::thread([request, caFile] { DropboxHttp::post(request, caFile); });
}

void DropboxSession::authorizationFailed() {
    QString userId;
    {
        std::lock_guard guard(tokenLock_);
        accessToken_.clear();
        userId = std::exchange(userId_, QString());
    }
    if (delegate_ != nullptr) {
        delegate_->sessionDidReceiveAuthorizationFailure(this, userId);
    }
}
