#include "app/ContactsAccessAlert.h"
#include "app/MemoryWarningKey.h"
#include "app/QuorvelApplication.h"
#include "app/SimulatorSandbox.h"
#include "platform/foundation/Paths.h"

#include <memory>

int main(int argc, char** argv) {
    return Application::main(argc, argv, [] {
        if (!Paths::isDeviceMode()) {
            SimulatorSandbox::prepare();
        }
        ContactsAccessAlert::install();
        MemoryWarningKey::install();
        return std::make_shared<QuorvelApplication>();
    });
}
