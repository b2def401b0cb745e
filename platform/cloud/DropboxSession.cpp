/*
 * Implements CloudSession for Dropbox with an authorisation code and PKCE, returned through a
 * loopback redirect. link() creates the verifier and state, starts the listener and a timeout, and
 * opens the browser. The browser's answer goes through answerArrived to handleOpenURL, which also
 * receives answers from the URL scheme. A valid code is exchanged for a token by a job on
 * exchanger_, whose result comes back through MainQueue to exchangeEnded. The token and user id
 * are guarded by tokenLock_. Link state lives on the interface thread, and the Exchange flag is
 * shared with the worker. unlinkAll revokes the token on revoker_.
 */
#include "platform/cloud/DropboxSession.h"

#include "platform/cloud/CloudSessionDelegate.h"
#include "platform/cloud/DropboxHttp.h"
#include "platform/cloud/DropboxLinkListener.h"
#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/OneShotTimer.h"
#include "platform/ui/Application.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <atomic>

// Held by the session, the worker job, its progress callback and the queued result. Whichever
// holds it last still sees whether the exchange was dropped.
struct DropboxSession::Exchange {
    // Set from the interface thread when the link is dropped; the thread then aborts its request
    // and its result is thrown away.
    std::atomic<bool> cancelled{false};
};

// Candidate values for root_. The constructor inherits a token only from a session with the same
// root.
const QString DropboxSession::kRootAppFolder = QStringLiteral("sandbox");
const QString DropboxSession::kRootDropbox = QStringLiteral("dropbox");

namespace {
// The listener accepts only this path, and redirect_uri names it too. The two must match exactly.
const QString kRedirectPath = QStringLiteral("/auth");
// The link answer as the application's URL scheme carries it: db-<key>://oauth2/token?code=...
const QString kAnswerHost = QStringLiteral("oauth2");

// Characters from the unreserved set, drawn from the system's random source.
QString randomText(int length) {
    // 66 characters, matching bounded(66), so every index lands inside the string and the
    // terminating zero is never drawn.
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
    // The S256 challenge is the unpadded Base64url of the verifier's SHA-256. The exchange later
    // sends the verifier itself, for the service to hash and compare.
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
        // For example, grant_type=authorization_code and code "a b" give
        // "grant_type=authorization_code&code=a%20b". An empty list gives an empty body.
        body.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    }
    return body;
}

QString durationText(double seconds) {
    const auto whole = static_cast<qint64>(seconds);
    // The fraction is dropped first. 60 gives "1 minute", 300 gives "5 minutes", 90 gives "90
    // seconds" and 1 gives "1 second".
    if (whole >= 60 && whole % 60 == 0) {
        return whole == 60 ? QStringLiteral("1 minute")
                           : QStringLiteral("%1 minutes").arg(whole / 60);
    }
    return whole == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(whole);
}

// What the service or the browser said instead of a code.
QString refusalText(const QUrlQuery& query) {
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString description =
        query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded)
            .replace(u'+', u' ');
    if (error == QStringLiteral("access_denied")) {
        return QStringLiteral("The access was not allowed in the browser.");
    }
    if (error.isEmpty() && description.isEmpty()) {
        return QStringLiteral("The browser's answer carried no authorisation.");
    }
    // The description is preferred; error=invalid_scope alone gives "Dropbox refused the link:
    // invalid_scope.".
    return QStringLiteral("Dropbox refused the link: %1.")
        .arg(description.isEmpty() ? error : description);
}
} // namespace

DropboxSession::DropboxSession(const QString& appKey, const QString& appSecret, const QString& root)
    : appKey_(appKey), appSecret_(appSecret), root_(root), settings_(DropboxSettings::current()) {
    // The token is copied under the previous session's lock when the app key and root match.
    // Replacing the shared session this way keeps the account linked.
    const auto previous = std::dynamic_pointer_cast<DropboxSession>(sharedSession());
    if (previous && previous->appKey_ == appKey_ && previous->root_ == root_) {
        std::lock_guard guard(previous->tokenLock_);
        accessToken_ = previous->accessToken_;
        userId_ = previous->userId_;
    }
}

DropboxSession::~DropboxSession() {
    // Link and exchange are cancelled first. A job still queued or running then drops its result
    // instead of reaching this session through MainQueue. After that, both queues are stopped
    // while the members their jobs use still exist.
    cancelPendingLink();
    cancelExchange();
    exchanger_.stop(JobQueue::Pending::Run);
    revoker_.stop(JobQueue::Pending::Run);
}

QString DropboxSession::urlScheme() const {
    return QStringLiteral("db-") + appKey_;
}

bool DropboxSession::isLinked() const {
    // The lock is the same one that exchangeEnded, unlinkAll and authorizationFailed take when
    // they write the token.
    std::lock_guard guard(tokenLock_);
    return !accessToken_.isEmpty();
}

QString DropboxSession::accessToken() const {
    std::lock_guard guard(tokenLock_);
    return accessToken_;
}

void DropboxSession::cancelPendingLink() {
    // Destroying the listener marks it dead, so an answer it already queued is dropped. Clearing
    // state_ makes handleOpenURL treat later answers as belonging to no link. Has no effect when
    // nothing is pending.
    listener_.reset();
    if (linkTimer_) {
        linkTimer_->invalidate();
        linkTimer_.reset();
    }
    verifier_.clear();
    state_.clear();
    redirectURL_.clear();
    manualURL_.clear();
}

void DropboxSession::cancelExchange() {
    // Not joined here: Cancel must not wait for the service. The thread notices within a second
    // and is joined by the next exchange or the session's end.
    if (exchange_) {
        exchange_->cancelled = true;
        exchange_.reset();
    }
}

void DropboxSession::linkFailed(const QString& reason) {
    // Kept for linkFailure(), logged, and passed to the delegate.
    linkFailure_ = reason;
    ConsoleLog::write(QStringLiteral("Cloud link: ") + reason);
    if (delegate_ != nullptr) {
        delegate_->sessionLinkDidFail(this, reason);
    }
}

bool DropboxSession::link() {
    // Every call starts afresh. It returns false only before anything is opened.
    cancelPendingLink();
    cancelExchange();
    linkFailure_.clear();
    if (!DropboxSettings::isAllowedBase(settings_.authorizeBase)) {
        linkFailure_ = QStringLiteral("The authorisation address is not an https address.");
        ConsoleLog::write(QStringLiteral("Cloud link: ") + linkFailure_);
        return false;
    }
    // 64 characters lies within the 43 to 128 a PKCE verifier may have. The state ties the
    // browser's answer to this attempt.
    verifier_ = randomText(64);
    state_ = randomText(32);
    // The listener must bind before the URL is built, because redirect_uri carries the port
    // actually bound.
    listener_ = std::make_unique<DropboxLinkListener>(
        kRedirectPath, state_, [this](const QUrlQuery& query) { answerArrived(query); });
    if (!listener_->listen(settings_.redirectPort)) {
        linkFailure_ = QStringLiteral("The browser's answer cannot be received: port %1 of this "
                                      "computer is in use.")
                           .arg(settings_.redirectPort);
        ConsoleLog::write(QStringLiteral("Cloud link: ") + linkFailure_);
        // Drops the listener, the verifier and the state created above.
        cancelPendingLink();
        return false;
    }
    listener_->setStrayHandler([this] {
        cancelPendingLink();
        linkFailed(QStringLiteral("The browser answered for another link request."));
    });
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
    const double timeout = settings_.linkTimeoutSeconds;
    // cancelPendingLink invalidates the timer, so it fires only while this link is still pending.
    linkTimer_ = OneShotTimer::schedule(timeout, [this, timeout] {
        cancelPendingLink();
        linkFailed(QStringLiteral("No answer came from the browser within %1.")
                       .arg(durationText(timeout)));
    });
    Application* application = Application::sharedApplication();
    if (application == nullptr || !application->openURL(url)) {
        // The page can still be opened by hand; the listener keeps waiting for its answer.
        ConsoleLog::write(QStringLiteral("Cloud link: no browser could be opened"));
        manualURL_ = url;
    }
    return true;
}

// Rewrites the loopback answer as db-<key>://oauth2/token?... so both routes pass the same checks
// in handleOpenURL. It goes through the application when one exists.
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
    // Returning false leaves the URL for other handlers. Every return below claims the URL as this
    // session's, whatever the outcome.
    if (url.scheme().compare(urlScheme(), Qt::CaseInsensitive) != 0 || url.host() != kAnswerHost ||
        url.path() != QStringLiteral("/token")) {
        return false;
    }
    const QUrlQuery query(url);
    // An answer to no pending link links nothing; one to another link ends the pending one. The
    // state is spent on the first answer that carries it.
    if (state_.isEmpty()) {
        return true;
    }
    if (query.queryItemValue(QStringLiteral("state")) != state_) {
        cancelPendingLink();
        linkFailed(QStringLiteral("The browser answered for another link request."));
        return true;
    }
    // Copied first because cancelPendingLink clears both.
    const QString verifier = verifier_;
    const QString redirect = redirectURL_.toString();
    cancelPendingLink();
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Without a code, the query's error fields become the failure text.
    if (code.isEmpty()) {
        linkFailed(refusalText(query));
        return true;
    }
    startExchange(code, verifier, redirect);
    return true;
}

void DropboxSession::startExchange(const QString& code, const QString& verifier,
                                   const QString& redirect) {
    cancelExchange();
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
    auto exchange = std::make_shared<Exchange>();
    // Once cancelled, the callback answers false at libcurl's next progress call, and the request
    // aborts.
    request.progress = [exchange](qint64) {
        return !exchange->cancelled.load();
    };
    exchange_ = exchange;
    // Built now from settings_, so the job only revokes a late token with copies.
    DropboxHttp::Request revoke;
    revoke.url =
        DropboxSettings::endpoint(settings_.apiBase, QStringLiteral("/2/auth/token/revoke"));
    revoke.timeoutSeconds = 30;
    exchanger_.post([this, request, revoke, exchange, caFile = settings_.caFile] {
        const DropboxHttp::Response response = DropboxHttp::post(request, caFile);
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        const QString token = response.status == 200
                                  ? answer.value(QStringLiteral("access_token")).toString()
                                  : QString();
        // A cancelled exchange never reaches exchangeEnded, even when it succeeded.
        if (exchange->cancelled) {
            // Cancelled while the service was answering: the token it gave is not kept alive.
            if (!token.isEmpty()) {
                DropboxHttp::Request late = revoke;
                late.headers = {QByteArray("Authorization: Bearer ") + token.toLatin1()};
                DropboxHttp::post(late, caFile);
            }
            return;
        }
        QString failure;
        // Status 0 gives the transport text plus a full stop. A status such as 400 is wrapped as
        // "Dropbox did not accept the authorisation (The service answered 400: ...)".
        if (response.status != 200) {
            failure = response.status == 0
                          ? DropboxHttp::describeFailure(response) + u'.'
                          : QStringLiteral("Dropbox did not accept the authorisation (%1).")
                                .arg(DropboxHttp::describeFailure(response));
        } else if (token.isEmpty()) {
            failure = QStringLiteral("The service sent no access token.");
        }
        const QString userId = answer.value(QStringLiteral("uid")).toString();
        // The session outlives this call only while the exchange is not cancelled: its end
        // cancels and joins on the interface thread, where this runs.
        MainQueue::async([this, exchange, token, userId, failure] {
            if (!exchange->cancelled) {
                exchangeEnded(token, userId, failure);
            }
        });
    });
}

void DropboxSession::exchangeEnded(const QString& token, const QString& userId,
                                   const QString& failure) {
    // The exchange is finished, so a later cancelExchange has nothing to flag.
    exchange_.reset();
    if (!failure.isEmpty()) {
        linkFailed(failure);
        return;
    }
    {
        // Written under the lock because accessToken() and isLinked() read it under the same lock.
        std::lock_guard guard(tokenLock_);
        accessToken_ = token;
        userId_ = userId;
    }
    if (delegate_ != nullptr) {
        delegate_->sessionDidLink(this);
    }
}

void DropboxSession::unlinkAll() {
    cancelPendingLink();
    cancelExchange();
    QString token;
    {
        std::lock_guard guard(tokenLock_);
        // Swapped out under the lock, so isLinked() turns false before the revoke is even sent.
        token = std::exchange(accessToken_, QString());
        userId_.clear();
    }
    if (token.isEmpty()) {
        return;
    }
    // Revoking is the service's business; the token is gone here already, so the interface
    // need not wait for the answer.
    DropboxHttp::Request request;
    request.url =
        DropboxSettings::endpoint(settings_.apiBase, QStringLiteral("/2/auth/token/revoke"));
    request.headers = {QByteArray("Authorization: Bearer ") + token.toLatin1()};
    request.timeoutSeconds = 30;
    const QString caFile = settings_.caFile;
    // The job captures only copies, not this.
    revoker_.post([request, caFile] { DropboxHttp::post(request, caFile); });
}

void DropboxSession::authorizationFailed() {
    QString userId;
    {
        std::lock_guard guard(tokenLock_);
        accessToken_.clear();
        // The delegate is told which user's authorisation was refused, and the session is unlinked
        // before it hears.
        userId = std::exchange(userId_, QString());
    }
    if (delegate_ != nullptr) {
        delegate_->sessionDidReceiveAuthorizationFailure(this, userId);
    }
}
