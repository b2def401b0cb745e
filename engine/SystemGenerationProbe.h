#pragma once

#include <QString>

// Tells the system generation from the message database's layout, for a phone copy that lacks
// its SystemVersion.plist: the old layout without the iMessage columns is generation 4, with
// them 5; the handle layout (6 to 8, read alike) is taken as 7. Later systems keep the handle
// layout but count dates in nanoseconds and add columns of their own; such a layout is told
// apart, never taken as 7, since reading it as one loses every message.
class SystemGenerationProbe {
public:
    SystemGenerationProbe() = delete;

    struct Result {
        // "4", "5", "7", or empty when the file is missing or its layout is none of them.
        QString generation;
        // Set for the layout of a later system: what shows it ("dates in nanoseconds since
        // 2001", "column message.balloon_bundle_id"); the generation is then empty.
        QString laterSign;

        bool isLater() const { return !laterSign.isEmpty(); }
    };

    static Result probe(const QString& databasePath);
    static QString generationOf(const QString& databasePath) {
        return probe(databasePath).generation;
    }
    // The layout's name for the user and the log ("handle layout", ...).
    static QString layoutName(const QString& generation);
};
