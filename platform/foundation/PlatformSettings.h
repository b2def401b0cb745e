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
    static QString filePath();
};
