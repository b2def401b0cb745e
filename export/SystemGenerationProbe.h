#pragma once

#include <QString>

// Tells the system generation from the message database's layout, for a phone copy that lacks
// its SystemVersion.plist: the old layout without the iMessage columns is generation 4, with
// them 5; the handle layout (6 to 8, read alike) is taken as 7.
class SystemGenerationProbe {
public:
    SystemGenerationProbe() = delete;

    // "4", "5", "7", or empty when the file is missing or its layout is neither.
    static QString generationOf(const QString& databasePath);
    // The layout's name for the user and the log ("handle layout", ...).
    static QString layoutName(const QString& generation);
};
