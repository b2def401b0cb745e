/*
 * An in-process HTTPS server on a loopback port that imitates the Dropbox endpoints the client
 * uses: token exchange, revoke, single upload and upload sessions. The constructor makes a fresh
 * self-signed certificate, writes it where useForClient tells the client to trust it, and starts a
 * thread that serves one connection at a time. Each request body is spooled to a file, recorded as
 * a Call under lock_, and answered once the test's configured failures and holds have been
 * applied. Test-thread accessors take the same lock, and release signals changed_ to free a held
 * answer.
 */
#include "tests/common/FakeDropboxApi.h"

#include "platform/foundation/PlatformSettings.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Bounds every wait: for the handshake, for more bytes, and for a held answer.
constexpr int kIoTimeoutMs = 15000;

// Adds one X509v3 extension by NID from its config-string form, with the certificate acting as its
// own issuer.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1, made fresh for each fake.
SSL_CTX* makeContext(const QString& pemPath) {
    // A P-256 key and a version 3 certificate (stored as 2), valid from an hour ago to a day
    // ahead; subject and issuer are the same name, so it is self-signed.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(cert, NID_subject_key_identifier, "hash");
    X509_sign(cert, key, EVP_sha256());

    // If the PEM cannot be written, the context is still built and returned.
    FILE* out = fopen(QFile::encodeName(pemPath).constData(), "w");
    if (out != nullptr) {
        PEM_write_X509(out, cert);
        fclose(out);
    }
    // The context takes its own references to the certificate and key, so the local ones are freed
    // here.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, cert);
    SSL_CTX_use_PrivateKey(context, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return context;
}

// True only when data or a connection is ready within the timeout; a timeout or a poll error gives
// false.
bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

// Reads some bytes, waiting (bounded) for them; <= 0 on end or error.
int readSome(SSL* ssl, int fd, char* buffer, int size) {
    // SSL_read can return nothing while a TLS record is incomplete; only WANT_READ is retried,
    // after a bounded wait for the socket.
    for (;;) {
        const int n = SSL_read(ssl, buffer, size);
        if (n > 0) {
            return n;
        }
        const int error = SSL_get_error(ssl, n);
        if (error != SSL_ERROR_WANT_READ || !waitReadable(fd, kIoTimeoutMs)) {
            return -1;
        }
    }
}

// Loops because SSL_write may send only part; it stops at the first failed write.
void writeAll(SSL* ssl, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const int n = SSL_write(ssl, data.constData() + done, static_cast<int>(data.size() - done));
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

// Every answer is labelled JSON and closes the connection, so each connection serves one request;
// only 200 gets the reason OK.
QByteArray response(int status, const QByteArray& body) {
    const char* reason = status == 200 ? "OK" : "Error";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// File metadata in the service's shape, with the name taken after the last slash; the size goes in
// as a double because QJsonValue stores numbers as doubles.
QByteArray metadata(const QString& path, qint64 size) {
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), path.section(u'/', -1)},
                                     {QStringLiteral("path_lower"), path.toLower()},
                                     {QStringLiteral("path_display"), path},
                                     {QStringLiteral("id"), QStringLiteral("id:fake")},
                                     {QStringLiteral("size"), static_cast<double>(size)}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

FakeDropboxApi::FakeDropboxApi() {
    // OpenSSL writes to the socket with write(): a reply to a client that has already hung up
    // would end the whole test process with SIGPIPE instead of failing that one write.
    std::signal(SIGPIPE, SIG_IGN);
    // The certificate is written into this fake's own folder before any client can read it.
    context_ = makeContext(caFile());
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The serving thread starts last, once the socket and port are ready.
    thread_ = std::thread([this] { run(); });
}

FakeDropboxApi::~FakeDropboxApi() {
    // stop_ ends run's loop within its 50 ms poll, and release wakes a held answer so serve can
    // return; only then is the thread joined.
    stop_ = true;
    release();
    thread_.join();
    ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

QString FakeDropboxApi::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

QString FakeDropboxApi::caFile() const {
    return dir_.filePath(QStringLiteral("fake-ca.pem"));
}

// Points every base the client uses at this fake and names the fake's certificate as the one to
// trust.
void FakeDropboxApi::useForClient() const {
    PlatformSettings::setOverride(QStringLiteral("dropbox/apiBase"), baseUrl());
    PlatformSettings::setOverride(QStringLiteral("dropbox/contentBase"), baseUrl());
    PlatformSettings::setOverride(QStringLiteral("dropbox/authorizeBase"), baseUrl());
    PlatformSettings::setOverride(QStringLiteral("dropbox/caFile"), caFile());
    PlatformSettings::setOverride(QStringLiteral("dropbox/redirectPort"), 0);
}

// Requests for a matching path get this status and body instead of normal handling; with once set,
// only the first such request does.
void FakeDropboxApi::failUploadOf(const QString& path, int status, const QByteArray& body,
                                  bool once) {
    std::lock_guard guard(lock_);
    failures_.insert(path, {status, body});
    if (once) {
        onceFailures_.insert(path);
    }
}

// held_ turns false now and true when serve reaches the request; serve clears the path at that
// point, so only one request is held.
void FakeDropboxApi::holdUploadOf(const QString& path) {
    std::lock_guard guard(lock_);
    holdPath_ = path;
    held_ = false;
}

bool FakeDropboxApi::waitUntilHeld(int timeoutMs) {
    return waitUntil(
        [this] {
            std::lock_guard guard(lock_);
            return held_;
        },
        timeoutMs);
}

// Bumps a counter instead of setting a flag, so a release before the hold starts does not free it:
// serve waits for the count to rise above the value it saw.
void FakeDropboxApi::release() {
    std::lock_guard guard(lock_);
    ++releases_;
    changed_.notify_all();
}

QList<FakeDropboxApi::Call> FakeDropboxApi::calls() const {
    std::lock_guard guard(lock_);
    // A list of its own: a shared one would be detached by the caller while the serving thread
    // appends, and the share count's checks order nothing between the two threads.
    return QList<Call>(calls_.cbegin(), calls_.cend());
}

// The paths of a copy of the calls, in arrival order.
QStringList FakeDropboxApi::callPaths() const {
    QStringList paths;
    for (const Call& call : calls()) {
        paths.append(call.path);
    }
    return paths;
}

// The spool file holding what was stored at the path, or an empty string if nothing was.
QString FakeDropboxApi::storedFile(const QString& path) const {
    std::lock_guard guard(lock_);
    return stored_.value(path);
}

QByteArray FakeDropboxApi::stored(const QString& path) const {
    QFile file(storedFile(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FakeDropboxApi::storedPaths() const {
    std::lock_guard guard(lock_);
    return stored_.keys();
}

qint64 FakeDropboxApi::largestBody() const {
    std::lock_guard guard(lock_);
    return largestBody_;
}

// Polls until path has been called at least count times or the timeout passes.
bool FakeDropboxApi::waitForCall(const QString& path, int count, int timeoutMs) const {
    return waitUntil([&] { return callPaths().count(path) >= count; }, timeoutMs);
}

// Polls with a 50 ms timeout so stop_ is noticed quickly; connections are served strictly one
// after another on this thread.
void FakeDropboxApi::run() {
    while (!stop_) {
        if (!waitReadable(listenFd_, 50)) {
            continue;
        }
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd >= 0) {
            serve(fd);
            ::close(fd);
        }
    }
}

void FakeDropboxApi::serve(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, fd);
    // A client that sends nothing within the timeout, or fails the handshake, is dropped without a
    // Call being recorded.
    if (!waitReadable(fd, kIoTimeoutMs) || SSL_accept(ssl) <= 0) {
        SSL_free(ssl);
        return;
    }
    QByteArray head;
    char buffer[64 * 1024];
    // Reads until the blank line that ends the headers; a connection that ends first, or headers
    // over 64 KiB, is dropped unrecorded.
    while (!head.contains("\r\n\r\n")) {
        const int n = readSome(ssl, fd, buffer, sizeof buffer);
        if (n <= 0 || head.size() > 64 * 1024) {
            SSL_free(ssl);
            return;
        }
        head.append(buffer, n);
    }
    // Whatever was read past the headers is already body.
    const qsizetype headerEnd = head.indexOf("\r\n\r\n") + 4;
    QByteArray body = head.mid(headerEnd);
    head.truncate(headerEnd);

    Call call;
    qint64 length = 0;
    const QList<QByteArray> lines = head.split('\n');
    // The request target, the second word of the request line, for example /2/files/upload.
    call.path = QString::fromLatin1(lines.value(0).split(' ').value(1));
    for (const QByteArray& raw : lines.mid(1)) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            length = value.toLongLong();
        } else if (name == "authorization") {
            call.authorization = value;
        } else if (name == "dropbox-api-arg") {
            // The argument header is parsed as JSON; a malformed one gives an empty object.
            call.arg = QJsonDocument::fromJson(value).object();
        }
    }
    call.bodySize = length;

    // The body goes to a file as it arrives.
    QFile part(dir_.filePath(QStringLiteral("part-%1").arg(files_++)));
    part.open(QIODevice::WriteOnly);
    part.write(body);
    qint64 received = body.size();
    // Only the token exchange's form is read back into memory; upload bodies stay on disk, so a
    // whole chunk is never held.
    const bool keepForm = call.path == QStringLiteral("/oauth2/token");
    // Reads up to Content-Length; a body that ends short stops the loop and is handled with what
    // arrived.
    while (received < length) {
        const int n = readSome(
            ssl, fd, buffer, static_cast<int>(std::min<qint64>(sizeof buffer, length - received)));
        if (n <= 0) {
            break;
        }
        part.write(buffer, n);
        received += n;
    }
    part.close();
    if (keepForm) {
        part.open(QIODevice::ReadOnly);
        call.form = part.readAll();
        part.close();
    }

    // The token exchange needs no bearer; every other endpoint must carry the fake's token.
    const bool authorised = call.authorization == "Bearer " + token();
    // Uploads name their target in arg.path, and a session finish names it in arg.commit.path.
    QString target = call.arg.value(QStringLiteral("path")).toString();
    if (target.isEmpty()) {
        target = call.arg.value(QStringLiteral("commit"))
                     .toObject()
                     .value(QStringLiteral("path"))
                     .toString();
    }
    int status = 200;
    QByteArray answer = "null";
    // From here on, shared state changes under the lock, which is held until the answer is ready,
    // apart from the hold wait below.
    std::unique_lock guard(lock_);
    largestBody_ = std::max(largestBody_, received);
    // Appends a chunk's spool file to the session's file in buffer-sized reads, then deletes the
    // chunk file.
    const auto appendTo = [&](const QString& file) {
        QFile out(file);
        QFile in(part.fileName());
        if (out.open(QIODevice::Append) && in.open(QIODevice::ReadOnly)) {
            while (!in.atEnd()) {
                out.write(in.read(sizeof buffer));
            }
        }
        in.remove();
    };
    if (call.path == QStringLiteral("/oauth2/token")) {
        const QUrlQuery form(QString::fromLatin1(call.form));
        // The exchange succeeds only for the authorization_code grant with the fake's code and a
        // non-empty verifier, whose value is not checked.
        if (form.queryItemValue(QStringLiteral("grant_type")) ==
                QStringLiteral("authorization_code") &&
            form.queryItemValue(QStringLiteral("code")).toLatin1() == code() &&
            !form.queryItemValue(QStringLiteral("code_verifier")).isEmpty()) {
            answer = "{\"access_token\": \"" + token() +
                     "\", \"token_type\": \"bearer\", \"expires_in\": 14400, \"uid\": \"4242\", "
                     "\"account_id\": \"dbid:fake\"}";
        } else {
            status = 400;
            answer = "{\"error\": \"invalid_grant\", \"error_description\": \"code doesn't exist "
                     "or has expired\"}";
        }
    } else if (!authorised) {
        status = 401;
        answer = "{\"error_summary\": \"invalid_access_token/\", \"error\": {\".tag\": "
                 "\"invalid_access_token\"}}";
    } else if (failures_.contains(target)) {
        status = failures_.value(target).first;
        answer = failures_.value(target).second;
        if (onceFailures_.remove(target)) {
            failures_.remove(target);
        }
    } else if (call.path == QStringLiteral("/2/auth/token/revoke")) {
        answer = "null";
    } else if (call.path == QStringLiteral("/2/files/upload")) {
        stored_.insert(target, part.fileName());
        answer = metadata(target, received);
    } else if (call.path == QStringLiteral("/2/files/upload_session/start")) {
        // Session ids count up from 1, and the start body's spool file becomes the session's file.
        const QString id = QStringLiteral("pid_upload_session:%1").arg(sessions_.size() + 1);
        sessions_.insert(id, part.fileName());
        answer = QJsonDocument(QJsonObject{{QStringLiteral("session_id"), id}})
                     .toJson(QJsonDocument::Compact);
    } else if (call.path == QStringLiteral("/2/files/upload_session/append_v2") ||
               call.path == QStringLiteral("/2/files/upload_session/finish")) {
        const QJsonObject cursor = call.arg.value(QStringLiteral("cursor")).toObject();
        const QString file = sessions_.value(cursor.value(QStringLiteral("session_id")).toString());
        // An append must begin exactly where the stored data ends: after a start carrying 100
        // bytes, the next cursor offset must be 100, or the answer is 409 incorrect_offset.
        const auto offset = static_cast<qint64>(cursor.value(QStringLiteral("offset")).toDouble());
        if (file.isEmpty()) {
            status = 409;
            answer = "{\"error_summary\": \"not_found/\", \"error\": {\".tag\": \"not_found\"}}";
        } else if (QFile(file).size() != offset) {
            status = 409;
            answer = "{\"error_summary\": \"incorrect_offset/\", \"error\": {\".tag\": "
                     "\"incorrect_offset\"}}";
        } else {
            appendTo(file);
            if (call.path.endsWith(QStringLiteral("/finish"))) {
                // The commit path now refers to the session's file, which holds every chunk in
                // order.
                stored_.insert(target, file);
                answer = metadata(target, QFile(file).size());
            }
        }
    } else {
        status = 404;
        answer = "not found";
    }
    call.status = status;
    calls_.append(call);
    changed_.notify_all();
    // A hold matches either the target or the endpoint path; it sets held_ and waits, with the
    // lock released, for a release or stop, at most the I/O timeout, before answering.
    if (!holdPath_.isEmpty() && (target == holdPath_ || call.path == holdPath_)) {
        holdPath_.clear();
        held_ = true;
        const int ticket = releases_;
        changed_.wait_for(guard, std::chrono::milliseconds(kIoTimeoutMs),
                          [this, ticket] { return releases_ > ticket || stop_; });
    }
    // The answer is written without the lock, so test-thread readers are not blocked by a slow
    // client.
    guard.unlock();
    writeAll(ssl, response(status, answer));
    SSL_shutdown(ssl);
    SSL_free(ssl);
}
