#include "support/VelmoraLogger.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <QFile>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QString kProductName = QStringLiteral("Papyrant");

std::mutex& logLock() {
    static std::mutex lock;
    return lock;
}

bool alreadyInitialized = false;

// Identifies the log file as this process last left it; any other change (deleted, replaced,
// written by another process) shows as a different stamp.
struct LogFileStamp {
    bool valid = false;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const LogFileStamp& other) const {
        return valid == other.valid && path == other.path && device == other.device &&
               inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

LogFileStamp& lastWritten() {
    static LogFileStamp stamp;
    return stamp;
}

LogFileStamp stampFrom(const QString& path, const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return {};
    }
    LogFileStamp stamp;
    stamp.valid = true;
    stamp.path = path;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
}

LogFileStamp stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return stampFrom(path, info);
}

// The log file stays open while this process is the only one changing it, which saves an open
// and a close per entry.
int& openLogFile() {
    static int fd = -1;
    return fd;
}

void closeLogFile() {
    int& fd = openLogFile();
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Appends to the file whose stamp is `stamp` and gives the file's stamp after the write, or an
// invalid stamp when the write failed.
LogFileStamp appendToKnownFile(const LogFileStamp& stamp, const QByteArray& bytes) {
    int& fd = openLogFile();
    if (fd < 0) {
        // Never through a link, never blocking on a FIFO put in the log's place.
        fd = ::open(QFile::encodeName(stamp.path).constData(),
                    O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            return {};
        }
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_dev != stamp.device || info.st_ino != stamp.inode) {
        closeLogFile();
        return {};
    }
    const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (written != bytes.size() || ::fstat(fd, &info) != 0) {
        closeLogFile();
        return {};
    }
    return stampFrom(stamp.path, info);
}

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            return false;
        }
    }
    return true;
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    return true;
}
} // namespace

QString VelmoraLogger::docsPath() {
    if (isSimulator()) {
        return Paths::homeDirectory();
    }
    return Paths::resolvePhonePath(QStringLiteral("/var/mobile/Library/%1/").arg(kProductName));
}

QString VelmoraLogger::logFilePath() {
    return QStringLiteral("%1/%2.log").arg(docsPath(), kProductName);
}

namespace {
thread_local int mutedScopes = 0;
thread_local int bufferedScopes = 0;
thread_local QString bufferedPath;
thread_local QStringList* capturedEntries = nullptr;
constexpr qsizetype kPendingLimit = 256 * 1024;

QByteArray& pending() {
    static QByteArray bytes;
    return bytes;
}

QString& pendingPath() {
    static QString path;
    return path;
}

// The file of the first of the buffered scopes now alive on any thread, and how many live;
// under the log lock.
int& liveBufferedScopes() {
    static int count = 0;
    return count;
}

QString& liveBufferedPath() {
    static QString path;
    return path;
}

// Writes the held-back entries to their file: appended when the file is as this process left
// it, otherwise after what the file holds now. Call with the log lock held.
void flushLocked() {
    if (pending().isEmpty()) {
        return;
    }
    const QByteArray bytes = std::exchange(pending(), QByteArray());
    const QString path = std::exchange(pendingPath(), QString());
    LogFileStamp& stamp = lastWritten();
    if (stamp.valid && stamp.path == path && stampOf(path) == stamp) {
        stamp = appendToKnownFile(stamp, bytes);
        return;
    }
    closeLogFile();
    const auto existing = FileManager::readFile(path);
    QByteArray text = existing && isAscii(*existing) ? *existing : QByteArray(" ");
    text += bytes;
    stamp = FileManager::writeFileAtomically(path, text) ? stampOf(path) : LogFileStamp{};
}

QString formatEntry(const QString& message, LogSeverity severity);
void writeEntry(const QString& entry);

struct ExitFlush {
    ExitFlush() {
        // Made before this object, so still there when it is destroyed.
        logLock();
        lastWritten();
        pending();
        pendingPath();
        liveBufferedPath();
    }
    ~ExitFlush() { VelmoraLogger::flush(); }
    ExitFlush(const ExitFlush&) = delete;
    ExitFlush& operator=(const ExitFlush&) = delete;
};
} // namespace

VelmoraLogger::MutedScope::MutedScope() {
    ++mutedScopes;
}

VelmoraLogger::MutedScope::~MutedScope() {
    --mutedScopes;
}

void VelmoraLogger::log(const QString& message, LogSeverity severity) {
    if (mutedScopes > 0) {
        return;
    }
    QString entry = formatEntry(message, severity);
    if (capturedEntries) {
        capturedEntries->append(std::move(entry));
        return;
    }
    writeEntry(entry);
}

void VelmoraLogger::writeHeld(const QStringList& entries) {
    for (const QString& entry : entries) {
        writeEntry(entry);
    }
}

VelmoraLogger::CaptureScope::CaptureScope(QStringList* into)
    : previous_(std::exchange(capturedEntries, into)) {
}

VelmoraLogger::CaptureScope::~CaptureScope() {
    capturedEntries = previous_;
}

namespace {
QString formatEntry(const QString& message, LogSeverity severity) {
    const QString body = message.isNull() ? QStringLiteral("(null)") : message;
    QString entry;
    switch (severity) {
    case Severity::Critical:
        entry = QStringLiteral("\nCRITICAL:") + body;
        break;
    case Severity::Severe:
        entry = QStringLiteral("\nSEVERE:") + body;
        break;
    case Severity::Info:
        entry = u'\n' + body;
        break;
    default:
        entry = QStringLiteral("\nDEV:") + body;
        break;
    }
    return entry;
}

// The bytes the entry adds to the file: the session marker first when it is due (it is due only
// once, even when the entry is lost), nothing for an entry that is not ASCII. Call with the log
// lock held.
std::optional<QByteArray> additionFor(const QString& entry) {
    QByteArray addition;
    if (!alreadyInitialized) {
        addition += "\n=== NEW SESSION ===";
        alreadyInitialized = true;
    }
    if (!isAscii(entry)) {
        return std::nullopt;
    }
    addition += entry.toLatin1();
    return addition;
}

// Holds the entry back for the file at path. Call with the log lock held.
void holdLocked(const QString& entry, const QString& path) {
    if (!pendingPath().isEmpty() && pendingPath() != path) {
        flushLocked();
    }
    const std::optional<QByteArray> addition = additionFor(entry);
    if (!addition) {
        return;
    }
    pending() += *addition;
    pendingPath() = path;
    if (pending().size() >= kPendingLimit) {
        flushLocked();
    }
}

void writeEntry(const QString& entry) {
    if (bufferedScopes > 0) {
        std::lock_guard guard(logLock());
        holdLocked(entry, bufferedPath);
        return;
    }
    {
        // While a run holds back its entries, another thread's entries join them in their
        // order, for the file the run began with: the data folder does not move during a run,
        // and resolving it again for every progress step cost more than the entry.
        std::lock_guard guard(logLock());
        if (!liveBufferedPath().isEmpty()) {
            holdLocked(entry, liveBufferedPath());
            return;
        }
    }
    const QString path = VelmoraLogger::logFilePath();

    std::lock_guard guard(logLock());
    // Entries another thread held back meanwhile go first, in order.
    flushLocked();
    // The file as this process last wrote it needs no reading back: the entry is appended in one
    // write. Rereading and rewriting the whole file for every entry made logging quadratic in
    // the file's length (a list of thousands of conversations logs a few lines each).
    LogFileStamp& stamp = lastWritten();
    if (stamp.valid && stamp.path == path && stampOf(path) == stamp) {
        // One write in append mode, so a reader sees the file before or after the entry.
        if (const std::optional<QByteArray> addition = additionFor(entry)) {
            stamp = appendToKnownFile(stamp, *addition);
        }
        return;
    }
    closeLogFile();
    const auto existing = FileManager::readFile(path);
    QString text =
        existing && isAscii(*existing) ? QString::fromLatin1(*existing) : QStringLiteral(" ");
    if (!alreadyInitialized) {
        text += QStringLiteral("\n=== NEW SESSION ===");
        alreadyInitialized = true;
    }
    text += entry;
    if (!isAscii(text)) {
        return;
    }
    stamp =
        FileManager::writeFileAtomically(path, text.toLatin1()) ? stampOf(path) : LogFileStamp{};
}
} // namespace

void VelmoraLogger::flush() {
    std::lock_guard guard(logLock());
    flushLocked();
}

VelmoraLogger::BufferedScope::BufferedScope() {
    // Held-back entries are written at exit too.
    static const ExitFlush exitFlush;
    if (bufferedScopes++ == 0) {
        bufferedPath = logFilePath();
        std::lock_guard guard(logLock());
        if (liveBufferedScopes()++ == 0) {
            liveBufferedPath() = bufferedPath;
        }
    }
}

VelmoraLogger::BufferedScope::~BufferedScope() {
    if (--bufferedScopes == 0) {
        std::lock_guard guard(logLock());
        if (--liveBufferedScopes() == 0) {
            liveBufferedPath().clear();
        }
        flushLocked();
    }
}

bool VelmoraLogger::isSimulator() {
    const QString model = Device::model();
    const bool simulator =
        model == QStringLiteral("iPhone Simulator") || model == QStringLiteral("iPad Simulator");
    ConsoleLog::write(QStringLiteral("isSimulator %1").arg(simulator ? 1 : 0));
    return simulator;
}
