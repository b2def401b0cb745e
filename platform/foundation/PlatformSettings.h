#pragma once

#include <QString>
#include <QVariant>

// The desktop settings (an INI file read with QSettings) plus command-line overrides. The file is
// PAPYRANT_SETTINGS, else $XDG_CONFIG_HOME/Papyrant/papyrant.ini. Secrets never live here.
class PlatformSettings {
public:
    // Command-line override, consulted before the file for the rest of the process.
    static void setOverride(const QString& key, const QVariant& value);
    static QVariant value(const QString& key, const QVariant& fallback = {});
    // Writes the key into the file (creating it); an empty value removes the key. False when the
    // file cannot be written.
    static bool setValue(const QString& key, const QVariant& value);
    static QString filePath();
};
