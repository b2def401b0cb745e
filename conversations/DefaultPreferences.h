#pragma once

#include "support/VelmoraPreferences.h"

// The ten default export options and the one place that writes them: the list's start-up, when
// the preferences file is missing or holds another "version" than "1.2".
class DefaultPreferences {
public:
    static VelmoraPreferences::Dictionary defaults();
    // Returns whether the defaults were written.
    static bool writeIfMissingOrOutdated();
};
