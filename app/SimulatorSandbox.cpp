/*
 * Sets up a device root on the host so that a run without a phone finds the folders and sample
 * files a phone would hold; the no-argument form takes both paths from Paths.
 */
#include "app/SimulatorSandbox.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool SimulatorSandbox::prepare(const QString& deviceRoot, const QString& bundlePath) {
    // An empty root would turn the target into the absolute path /var/mobile, so the call fails
    // instead.
    if (deviceRoot.isEmpty()) {
        return false;
    }
    const QString mobile = deviceRoot + QStringLiteral("/var/mobile");
    bool complete = FileManager::createDirectory(mobile + QStringLiteral("/Library/Papyrant"));

    const QString samples = bundlePath + QStringLiteral("/resources/sms6-pictures");
    const QDir source(samples);
    QDirIterator files(samples, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // Relative paths keep the tree's shape: resources/sms6-pictures/a/b.jpg is copied to
        // var/mobile/a/b.jpg.
        const QString target = mobile + u'/' + source.relativeFilePath(file);
        if (QFileInfo::exists(target)) {
            continue;
        }
        if (!FileManager::createDirectory(QFileInfo(target).absolutePath()) ||
            !QFile::copy(file, target)) {
            ConsoleLog::write(QStringLiteral("Cannot copy the sample file to ") + target);
            // A failed file makes the result false, but the loop goes on with the remaining files.
            complete = false;
        }
    }
    return complete;
}

bool SimulatorSandbox::prepare() {
    return prepare(Paths::deviceRoot(), Paths::bundlePath());
}
