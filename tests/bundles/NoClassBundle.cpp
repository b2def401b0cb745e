#include "support/LoadableBundleInterface.h"

// A bundle that loads but offers no class at all.
extern "C" __attribute__((visibility("default"))) const void*
PapyrantBundleClassNamed(const char* className) {
    static_cast<void>(className);
    return nullptr;
}
