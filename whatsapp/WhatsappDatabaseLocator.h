#pragma once

#include <QString>

// Finds WhatsApp's store on the phone (or the bundle's sample on the simulator) and the media
// files its items name. Every phone path resolves under the device root, and nothing found may
// lead out of it: a link pointing outside the root counts as missing.
class WhatsappDatabaseLocator {
public:
    struct Location {
        // The application container ("NA" when none was found; empty on the simulator).
        QString whatsAppDir;
        // The store's path on this machine; empty when there is none to open.
        QString databasePath;
    };

    // The container search for the device model and system version in effect.
    static Location locate();
    // The search on a phone of that system version (generation by its leading digit).
    static Location locateOnDevice(const QString& systemVersion);

    // The file of a media item's local path, or an empty string when it is missing or would lie
    // outside the device root (the bundle's folder for the sample). The path is tried below the
    // container's "Library" folder and then below its "Message" folder (the shared app-group
    // layout); the first that exists wins.
    static QString mediaFile(const QString& databasePath, const QString& localPath);
    // The container folder a store path belongs to: the folder holding "Documents" for
    // ".../Documents/ChatStorage.sqlite", otherwise the store's own folder.
    static QString containerOf(const QString& databasePath);
};
