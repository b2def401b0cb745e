#include "app/ContactsAccessAlert.h"
#include "app/MemoryWarningKey.h"
#include "app/QuorvelApplication.h"
#include "app/SimulatorSandbox.h"
#include "app/SystemVersionNotice.h"
#include "app/WelcomeViewController.h"
#include "conversations/RootViewController.h"
#include "platform/foundation/MemoryAllocator.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SnapshotFolder.h"
#include "platform/mail/SmtpPassword.h"

#include <memory>

int main(int argc, char** argv) {
    // Before any thread or child process exists: nothing started later may inherit it.
    SmtpPassword::takeFromEnvironment();
    MemoryAllocator::keepLargeBlocksForReuse();
    return Application::main(argc, argv, [] {
        // Snapshots of phone databases left by a run that was killed or crashed.
        SnapshotFolder::removeStale();
        if (!Paths::isDeviceMode()) {
            SimulatorSandbox::prepare();
        }
        SystemVersionNotice::install();
        ContactsAccessAlert::install();
        MemoryWarningKey::install();
        WelcomeViewController::setSMSViewControllerFactory(
            [] { return std::make_shared<RootViewController>(); });
        return std::make_shared<QuorvelApplication>();
    });
}
