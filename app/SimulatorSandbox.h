#pragma once

#include <QString>

// The simulator's device root: the folder of the preferences file and the bundle's sample phone
// files, so that a run without a phone finds what a phone would hold.
class SimulatorSandbox {
public:
    SimulatorSandbox() = delete;

    // Creates <device root>/var/mobile/Library/Papyrant and copies every file of the bundle's
    // resources/sms6-pictures tree to the same place below <device root>/var/mobile, leaving
    // files that are there already. False when a folder or file could not be made.
    static bool prepare(const QString& deviceRoot, const QString& bundlePath);
    // The same for the configured device root and application bundle.
    static bool prepare();
};
