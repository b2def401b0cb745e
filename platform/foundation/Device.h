#pragma once

#include <QString>

// The phone's identity: model name and system version.
class Device {
public:
    // PAPYRANT_DEVICE_MODEL, else the "deviceModel" setting, else "iPhone" in device mode and
    // "iPhone Simulator" otherwise (an "iPad..." model in tablet mode).
    static QString model();
    // PAPYRANT_SYSTEM_VERSION, else the "systemVersion" setting, else ProductVersion of
    // <device root>/System/Library/CoreServices/SystemVersion.plist in device mode, else "6.1".
    static QString systemVersion();
    // The description text of the current device object (used in the problem report).
    static QString description();
    // Screen kind: PAPYRANT_SCREEN or the "screen" setting; "tablet" selects 768 x 1024.
    static bool isTablet();
};
