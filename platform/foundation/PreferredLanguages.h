#pragma once

#include <QStringList>

// The user's preferred languages from the process locale environment, first choice first, as
// language codes with an optional region ("de-AT"). LANGUAGE (colon-separated) comes first,
// then LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" are skipped.
class PreferredLanguages {
public:
    static QStringList preferredLanguages();
};
