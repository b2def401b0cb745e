#include "support/VelmoraLogger.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <mutex>

namespace {
const QString kProductName = QStringLiteral("Papyrant");

std::mutex& logLock() {
    static std::mutex lock;
    return lock;
}

bool alreadyInitialized = false;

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

void VelmoraLogger::log(const QString& message, LogSeverity severity) {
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
    const QString path = logFilePath();

    std::lock_guard guard(logLock());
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
    FileManager::writeFileAtomically(path, text.toLatin1());
}

bool VelmoraLogger::isSimulator() {
    const QString model = Device::model();
    const bool simulator =
        model == QStringLiteral("iPhone Simulator") || model == QStringLiteral("iPad Simulator");
    ConsoleLog::write(QStringLiteral("isSimulator %1").arg(simulator ? 1 : 0));
    return simulator;
}
