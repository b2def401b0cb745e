#pragma once

#include <QString>

// Where the phone's folders live on this machine. The sandbox holds the simulator's home folder
// and (in simulator mode) the device root; in device mode the device root is a copy or mount of
// a phone's file system. Environment variables win over the settings file, so tests can point
// everything at temporary folders.
class Paths {
public:
    // The folder holding the sandbox home and the simulator's device root:
    // PAPYRANT_SANDBOX, else $XDG_DATA_HOME/Papyrant (~/.local/share/Papyrant).
    static QString sandbox();
    // The simulator's home folder: <sandbox>/home. Created on demand.
    static QString homeDirectory();
    // The application's cache folder (private snapshots of phone databases):
    // <sandbox>/Caches when PAPYRANT_SANDBOX is set, else $XDG_CACHE_HOME/Papyrant
    // (~/.cache/Papyrant). Not created here.
    static QString cacheFolder();
    // PAPYRANT_DEVICE_ROOT, else the "deviceRoot" setting, else <sandbox>/device.
    static QString deviceRoot();
    // True when a device root was given (environment or settings): device mode.
    static bool isDeviceMode();
    // The application bundle: PAPYRANT_BUNDLE, else the folder of the running executable.
    static QString bundlePath();
    // A resource of the bundle ("Translations", "plist") or an empty string when it is missing.
    static QString pathForResource(const QString& name, const QString& type);
    // Maps an absolute phone path ("/var/mobile/...", "/private/var/mobile/...", "~/Library/...")
    // to the device root, where "var" may be a folder or link of its own or only exist as
    // "private/var". A path with ".." segments that would leave the root, a path that leaves it
    // through a link, or a relative path gives an empty string: callers treat it as missing.
    // The application's own folder ("/var/mobile/Library/Papyrant") maps to applicationFolder().
    static QString resolvePhonePath(const QString& phonePath);
    // Where the application's own phone folder lives: under the sandbox's own device root in
    // simulator mode; for any other device root (input only) a folder of the sandbox,
    // <sandbox>/devices/<root name>-<hash of its path>/Papyrant, one per device root.
    static QString applicationFolder();
};
