#include "app/ContactsAccessAlert.h"
#include "app/MemoryWarningKey.h"
#include "app/QuorvelApplication.h"
#include "app/SimulatorSandbox.h"
#include "app/SystemVersionNotice.h"
#include "app/WelcomeViewController.h"
#include "conversations/RootViewController.h"
#include "platform/foundation/MemoryAllocator.h"
#include "platform/foundation/Paths.h"

#include <memory>

int main(int argc, char** argv) {
    MemoryAllocator::keepLargeBlocksForReuse();
    return Application::main(argc, argv, [] {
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
