#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What an export works from, taken from the export screen on the interface thread when Generate
// is tapped: the chosen conversations and the options as they stood then. The worker reads this
// copy, never the screen's switches.
struct ExportSettings {
    QList<QStringList> gids;
    QList<QStringList> guids;
    bool mixChronologically = false;
    bool exportImages = false;
    bool zipCompress = false;
    // The date range, as local wall-clock seconds since 1970 (0 for no day).
    bool dateSelector = false;
    qint64 fromDate = 0;
    qint64 toDate = 0;
    // The WhatsApp store; the message runs find the phone's message database themselves.
    QString databasePath;
    // The point size of the message bodies (the screen's `size`).
    float size = 14.0f;
};
