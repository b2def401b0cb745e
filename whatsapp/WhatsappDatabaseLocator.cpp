#include "whatsapp/WhatsappDatabaseLocator.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "support/VelmoraLogger.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kDatabaseName = QStringLiteral("ChatStorage.sqlite");
const QString kDocumentsDatabase = QStringLiteral("Documents/ChatStorage.sqlite");
const QString kNotFound = QStringLiteral("NA");

// Whether path, with every link followed, lies inside folder (both existing).
bool staysInside(const QString& path, const QString& folder) {
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty()) {
        return false;
    }
    return real == base || real.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

// A regular file under the device root (links that lead out of it do not count).
bool storeExists(const QString& path) {
    return FileManager::fileExists(path) && !FileManager::isDirectory(path) &&
           staysInside(path, Paths::deviceRoot());
}

// The first entry of the listed folder whose `inner` file exists; the folder's path (the listed
// folder, a slash and the entry) or nothing.
QString firstContainerHolding(const QString& phoneFolder, const QString& inner) {
    const QString folder = Paths::resolvePhonePath(phoneFolder);
    for (const QString& entry : FileManager::contentsOfDirectory(folder)) {
        const QString container = QStringLiteral("%1/%2").arg(folder, entry);
        if (storeExists(QStringLiteral("%1/%2").arg(container, inner))) {
            return container;
        }
    }
    return {};
}
} // namespace

WhatsappDatabaseLocator::Location WhatsappDatabaseLocator::locate() {
    if (Device::model() == QLatin1String("iPhone Simulator")) {
        return Location{QString(), Paths::pathForResource(QStringLiteral("ChatStorage_new"),
                                                          QStringLiteral("sqlite"))};
    }
    return locateOnDevice(Device::systemVersion());
}

WhatsappDatabaseLocator::Location
WhatsappDatabaseLocator::locateOnDevice(const QString& systemVersion) {
    Location location{kNotFound, QString()};
    if (systemVersion.startsWith(u'8')) {
        // The bundle containers hold only the application; its store lives in its data
        // container or, with newer versions, in the shared app-group container.
        const QString documents = QStringLiteral("Documents/") + kDatabaseName;
        for (const char* folder : {"/var/mobile/Containers/Bundle/Application",
                                   "/var/mobile/Containers/Data/Application"}) {
            const QString container = firstContainerHolding(QString::fromLatin1(folder), documents);
            if (!container.isEmpty()) {
                return Location{container, container + u'/' + kDocumentsDatabase};
            }
        }
        const QString group = firstContainerHolding(
            QStringLiteral("/var/mobile/Containers/Shared/AppGroup"), kDatabaseName);
        if (!group.isEmpty()) {
            return Location{group, group + u'/' + kDatabaseName};
        }
        return location;
    }
    const QString folder = Paths::resolvePhonePath(QStringLiteral("/var/mobile/Applications"));
    for (const QString& entry : FileManager::contentsOfDirectory(folder)) {
        const QString container = QStringLiteral("%1/%2").arg(folder, entry);
        for (const QString& child : FileManager::contentsOfDirectory(container)) {
            if (child.compare(QLatin1String("whatsapp.app"), Qt::CaseInsensitive) == 0) {
                // No break out of the outer loop: the last matching container wins.
                location = Location{container, container + u'/' + kDocumentsDatabase};
                break;
            }
        }
    }
    if (FileManager::fileExists(location.databasePath) && !storeExists(location.databasePath)) {
        location.databasePath.clear();
    }
    return location;
}

QString WhatsappDatabaseLocator::containerOf(const QString& databasePath) {
    if (databasePath.endsWith(u'/' + kDocumentsDatabase)) {
        return databasePath.left(databasePath.size() - kDocumentsDatabase.size() - 1);
    }
    return QFileInfo(databasePath).path();
}

QString WhatsappDatabaseLocator::mediaFile(const QString& databasePath, const QString& localPath) {
    if (localPath.isEmpty() || databasePath.isEmpty()) {
        return {};
    }
    const QString container = containerOf(databasePath);
    // The sample store of the simulator lies in the bundle, outside any device root.
    const QString root =
        staysInside(container, Paths::deviceRoot()) ? Paths::deviceRoot() : container;
    for (const char* folder : {"Library", "Message"}) {
        const QString candidate = QDir::cleanPath(
            QStringLiteral("%1/%2/%3").arg(container, QString::fromLatin1(folder), localPath));
        if (FileManager::fileExists(candidate) && !FileManager::isDirectory(candidate)) {
            return staysInside(candidate, root) ? candidate : QString();
        }
    }
    return {};
}
