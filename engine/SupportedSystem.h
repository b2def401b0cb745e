#pragma once

#include <QString>
#include <optional>

// The phones this application reads: iPhone OS 4 to 8, whose message databases have the layouts
// read here. A copy of a later system (its version tells, or its message database's layout
// does) is named to the user when a list would be built and logged as not supported, and
// nothing is listed or exported from it, rather than a list that is empty for no reason given
// or an export that drops every row. The check and its texts; the alert is the screens'
// (SupportedSystemAlert).
class SupportedSystem {
public:
    SupportedSystem() = delete;

    struct Refusal {
        QString version;   // the system version found; empty when only the layout tells
        QString laterSign; // what in the message database shows a later layout
    };

    // Whether a system version's major number is 4 to 8 (an empty one is unknown, not refused).
    static bool readsVersion(const QString& version);
    // Nothing when this copy can be read: its system version (when known) is 4 to 8 and the
    // message database at databasePath is in none of the later layouts.
    static std::optional<Refusal> refusal(const QString& databasePath);
    // refusal() for the phone's message database.
    static std::optional<Refusal> refusal();

    // The log line (it says "not supported") and the alert's texts, from the translation table.
    static QString logLine(const Refusal& refusal);
    static QString alertTitle();
    static QString alertMessage(const Refusal& refusal);
    // The sentence that says the message database has a later layout (also used by the notice
    // for a copy without its version file).
    static QString laterLayoutText();
};
