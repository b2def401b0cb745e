#pragma once

#include <QString>

// A phone copy without System/Library/CoreServices/SystemVersion.plist: the system version is
// unknown. Where the message database's layout tells the generation, that generation is used
// (and logged); either way the user is told on screen and how to give the version.
class SystemVersionNotice {
public:
    SystemVersionNotice() = delete;

    static const QString kTitle;

    // Device mode only: when nothing reports a version, sets the fallback generation from the
    // message database, logs it and queues the notice for the interface thread. True when the
    // version was unknown.
    static bool install();
    // The notice's text for the generation taken (empty: none could be taken).
    static QString message(const QString& generation);
};
