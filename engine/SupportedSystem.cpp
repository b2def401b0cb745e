/*
 * Decides whether a phone copy can be read: first by the major number of its system version, then,
 * when that passes or is unknown, by probing the message database's layout for signs of a later
 * system. A refusal carries either the version or the layout sign, never both, and the log and
 * alert texts choose their wording by whether the version is set.
 */
#include "engine/SupportedSystem.h"

#include "engine/MessageDatabaseReader.h"
#include "engine/SystemGenerationProbe.h"
#include "platform/foundation/Device.h"
#include "support/VelmoraLocalization.h"

#include <QVersionNumber>

namespace {

constexpr int kFirstRead = 4;
constexpr int kLastRead = 8;

QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}

} // namespace

bool SupportedSystem::readsVersion(const QString& version) {
    // An empty version means the system version is unknown, so only the layout probe can refuse
    // this copy.
    if (version.isEmpty()) {
        return true;
    }
    // "8.1.2" gives major 8 and is read, while "9.0" gives 9 and is refused; a string that does
    // not parse gives major 0 and is refused too.
    const int major = QVersionNumber::fromString(version).majorVersion();
    return major >= kFirstRead && major <= kLastRead;
}

std::optional<SupportedSystem::Refusal> SupportedSystem::refusal(const QString& databasePath) {
    const QString version = Device::systemVersion();
    if (!readsVersion(version)) {
        return Refusal{version, QString()};
    }
    // The database is probed only after the version check passes, so a refused version is reported
    // without opening the file.
    const SystemGenerationProbe::Result layout = SystemGenerationProbe::probe(databasePath);
    if (layout.isLater()) {
        return Refusal{QString(), layout.laterSign};
    }
    return std::nullopt;
}

std::optional<SupportedSystem::Refusal> SupportedSystem::refusal() {
    return refusal(MessageDatabaseReader::databasePath());
}

QString SupportedSystem::logLine(const Refusal& refusal) {
    if (!refusal.version.isEmpty()) {
        return QStringLiteral("System version %1 is not supported: this application reads "
                              "iPhone OS 4 to 8")
            .arg(refusal.version);
    }
    return QStringLiteral("The message database has the layout of a system later than 8 (%1), "
                          "which is not supported: this application reads iPhone OS 4 to 8")
        .arg(refusal.laterSign);
}

QString SupportedSystem::alertTitle() {
    return translation("UNSUPT");
}

QString SupportedSystem::alertMessage(const Refusal& refusal) {
    if (!refusal.version.isEmpty()) {
        return translation("UNSUPV").arg(refusal.version);
    }
    return laterLayoutText();
}

QString SupportedSystem::laterLayoutText() {
    return translation("UNSUPL");
}
