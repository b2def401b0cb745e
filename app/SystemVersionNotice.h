#pragma once

#include "engine/SystemGenerationProbe.h"

#include <QString>

// A phone copy whose System/Library/CoreServices/SystemVersion.plist is missing or cannot be
// used: the system version is unknown. Where the message database's layout tells the generation,
// that generation is used (and logged); either way the user is told on screen, and how to give
// the version.
class SystemVersionNotice {
public:
    SystemVersionNotice() = delete;

    static QString title();

    // Device mode only: when nothing reports a version, sets the fallback generation from the
    // message database, logs it and queues the notice for the interface thread. True when the
    // version was unknown.
    static bool install();
    // The notice's text: whether the file is there (but unusable), and what the layout told.
    static QString message(bool filePresent, const SystemGenerationProbe::Result& layout);
};
