#pragma once

#include <QString>

// The phone's identity: model name and system version.
class Device {
public:
    // PAPYRANT_DEVICE_MODEL, else the "deviceModel" setting, else "iPhone" in device mode and
    // "iPhone Simulator" otherwise (an "iPad..." model in tablet mode).
    static QString model();
    // PAPYRANT_SYSTEM_VERSION, else the "systemVersion" setting, else ProductVersion of
    // <device root>/System/Library/CoreServices/SystemVersion.plist in device mode, else "6.1";
    // in device mode without any of them, the fallback version (empty until one is set).
    static QString systemVersion();
    // The version as the settings or the phone's files tell it; empty when they do not.
    static QString reportedSystemVersion();

    // What the device root's System/Library/CoreServices/SystemVersion.plist gives. It is read
    // once per device root and again only when the file changes; a file larger than any real
    // one, or one that is no property list with a plain version, gives no version.
    struct SystemVersionFile {
        enum class State { Missing, Unusable, Read };
        State state = State::Missing;
        QString version; // Read: its ProductVersion (digits and dots)
        QString problem; // Unusable: why, for the log
    };
    static constexpr qint64 kMaxSystemVersionFileBytes = 64 * 1024;
    static SystemVersionFile systemVersionFile();
    // What systemVersion() answers when nothing reports a version (for instance a generation
    // read from the message database's layout).
    static void setFallbackSystemVersion(const QString& version);
    // The description text of the current device object (used in the problem report).
    static QString description();
    // Screen kind: PAPYRANT_SCREEN or the "screen" setting; "tablet" selects 768 x 1024.
    static bool isTablet();
};
