/*
 * Stops the lists from reading an unsupported phone copy. When SupportedSystem reports a refusal,
 * it creates the docs folder so the log line can be written, logs the refusal at Severe level and
 * shows a one-button alert. It answers true so the caller stops, and false with no side effects
 * otherwise.
 */
#include "export/SupportedSystemAlert.h"

#include "engine/SupportedSystem.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/AlertView.h"
#include "support/VelmoraLogger.h"

#include <memory>
#include <optional>

bool SupportedSystemAlert::refuseIfUnsupported() {
    const std::optional<SupportedSystem::Refusal> found = SupportedSystem::refusal();
    if (!found) {
        return false;
    }
    // The data folder (in the sandbox) may not exist yet when WhatsApp is opened first.
    FileManager::createDirectory(VelmoraLogger::docsPath());
    VelmoraLogger::log(SupportedSystem::logLine(*found), Severity::Severe);
    auto alert = std::make_shared<AlertView>(SupportedSystem::alertTitle(),
                                             SupportedSystem::alertMessage(*found), nullptr,
                                             QStringLiteral("OK"));
    alert->show();
    return true;
}
