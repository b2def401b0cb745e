#include "conversations/DataFolderCleanup.h"

#include "platform/foundation/FileManager.h"
#include "support/VelmoraLogger.h"

QString DataFolderCleanup::markerPath(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/consensus.txt");
}

void DataFolderCleanup::createDataFolderIfMissing() {
    const QString folder = VelmoraLogger::docsPath();
    // A link in the data folder's place would send every file of ours (and the clean-up) to its
    // target: the link goes and a real folder takes its place.
    FileManager::removeLinkAt(folder);
    if (!folder.isEmpty() && !FileManager::fileExists(folder)) {
        FileManager::createDirectory(folder, false);
    }
}

void DataFolderCleanup::run() {
    const QString folder = VelmoraLogger::docsPath();
    // A data folder that cannot be placed inside the sandbox resolves to nothing; building paths
    // from an empty folder would point at the file system's root.
    // Entries are removed (links among them as links), never a linked folder's content.
    if (folder.isEmpty() || !FileManager::removeLinkAt(folder)) {
        return;
    }
    const QString marker = markerPath(folder);
    if (VelmoraLogger::isSimulator() || FileManager::fileExists(marker)) {
        FileManager::removeItem(marker);
        FileManager::removeItem(VelmoraLogger::logFilePath());
        return;
    }
    if (!FileManager::isDirectory(folder)) {
        return;
    }
    for (const QString& name : FileManager::contentsOfDirectory(folder)) {
        if (!name.endsWith(QStringLiteral("log"))) {
            FileManager::removeItem(folder + u'/' + name);
        }
    }
}
