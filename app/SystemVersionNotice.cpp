/*
 * Handles a phone copy whose system version nothing reports. install estimates the generation from
 * the message database's layout, gives it to Device as the fallback version, logs what it found,
 * and queues an alert built from title() and message(). The alert says whether the version file is
 * missing or unusable and what the layout showed.
 */
#include "app/SystemVersionNotice.h"

#include "engine/MessageDatabaseReader.h"
#include "engine/SupportedSystem.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/AlertView.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

#include <memory>

namespace {
QString translation(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}
} // namespace

QString SystemVersionNotice::title() {
    return translation("SVTITLE");
}

QString SystemVersionNotice::message(bool filePresent,
                                     const SystemGenerationProbe::Result& layout) {
    const QString file = translation(filePresent ? "SVBAD" : "SVMISS");
    if (layout.isLater()) {
        // No version given by hand makes a later layout readable.
        return QStringLiteral("%1 %2").arg(file, SupportedSystem::laterLayoutText());
    }
    // For a layout that is not later, the text is the file problem, then the generation found (or
    // none), then how to give a version.
    const QString taken = layout.generation.isEmpty() ? translation("SVNONE")
                                                      : translation("SVGEN").arg(layout.generation);
    return QStringLiteral("%1 %2 %3").arg(file, taken, translation("SVHOW"));
}

bool SystemVersionNotice::install() {
    // Nothing happens outside device mode or when a version is already reported, and the false
    // result tells the caller that no notice is coming.
    if (!Paths::isDeviceMode() || !Device::reportedSystemVersion().isEmpty()) {
        return false;
    }
    const Device::SystemVersionFile file = Device::systemVersionFile();
    const SystemGenerationProbe::Result layout =
        SystemGenerationProbe::probe(MessageDatabaseReader::databasePath());
    Device::setFallbackSystemVersion(layout.generation);
    // The data folder (in the sandbox) may not exist before the list is first built.
    FileManager::createDirectory(VelmoraLogger::docsPath());
    // Any other file state counts as a missing file in the notice.
    const bool present = file.state == Device::SystemVersionFile::State::Unusable;
    if (present) {
        VelmoraLogger::log(
            QStringLiteral("SystemVersion.plist is present but unusable: %1").arg(file.problem),
            Severity::Severe);
    }
    if (layout.isLater()) {
        VelmoraLogger::log(SupportedSystem::logLine({QString(), layout.laterSign}),
                           Severity::Severe);
    } else if (layout.generation.isEmpty()) {
        VelmoraLogger::log(QStringLiteral("System version unknown and the message database "
                                          "layout tells no generation"),
                           Severity::Severe);
    } else {
        VelmoraLogger::log(
            QStringLiteral("System version unknown: using generation %1 from the message "
                           "database (%2)")
                .arg(layout.generation, SystemGenerationProbe::layoutName(layout.generation)),
            Severity::Severe);
    }
    // Called before the launch is queued: one more turn lets the launch make the window first.
    MainQueue::async([title = title(), text = message(present, layout)] {
        // The title and text were computed when the outer task was queued inside install; this
        // inner task only receives copies of them.
        MainQueue::async([title, text] {
            // The alert has no delegate, so OK only closes it.
            auto alert = std::make_shared<AlertView>(title, text, nullptr, QStringLiteral("OK"));
            alert->show();
        });
    });
    return true;
}
