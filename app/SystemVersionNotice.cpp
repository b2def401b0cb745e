#include "app/SystemVersionNotice.h"

#include "export/MessageDatabaseReader.h"
#include "export/SystemGenerationProbe.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/AlertView.h"
#include "support/VelmoraLogger.h"

#include <memory>

const QString SystemVersionNotice::kTitle = QStringLiteral("System version unknown");

QString SystemVersionNotice::message(const QString& generation) {
    const QString missing =
        QStringLiteral("The device root has no System/Library/CoreServices/SystemVersion.plist.");
    const QString how = QStringLiteral(
        "Start the application with --system-version VERSION (for example --system-version "
        "7.1.2) to give the phone's version.");
    if (generation.isEmpty()) {
        return QStringLiteral("%1 No conversations can be read until it is known. %2")
            .arg(missing, how);
    }
    return QStringLiteral("%1 The message database has the %2, so it is read as system "
                          "generation %3. %4")
        .arg(missing, SystemGenerationProbe::layoutName(generation), generation, how);
}

bool SystemVersionNotice::install() {
    if (!Paths::isDeviceMode() || !Device::reportedSystemVersion().isEmpty()) {
        return false;
    }
    const QString generation =
        SystemGenerationProbe::generationOf(MessageDatabaseReader::databasePath());
    Device::setFallbackSystemVersion(generation);
    // The data folder (in the sandbox) may not exist before the list is first built.
    FileManager::createDirectory(VelmoraLogger::docsPath());
    if (generation.isEmpty()) {
        VelmoraLogger::log(QStringLiteral("System version unknown and the message database "
                                          "layout tells no generation"),
                           Severity::Severe);
    } else {
        VelmoraLogger::log(QStringLiteral("System version unknown: using generation %1 from the "
                                          "message database (%2)")
                               .arg(generation, SystemGenerationProbe::layoutName(generation)),
                           Severity::Severe);
    }
    // Called before the launch is queued: one more turn lets the launch make the window first.
    MainQueue::async([text = message(generation)] {
        MainQueue::async([text] {
            auto alert = std::make_shared<AlertView>(kTitle, text, nullptr, QStringLiteral("OK"));
            alert->show();
        });
    });
    return true;
}
