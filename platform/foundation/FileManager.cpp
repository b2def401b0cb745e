#include "platform/foundation/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool FileManager::fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FileManager::isDirectory(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QStringList FileManager::contentsOfDirectory(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool FileManager::createDirectory(const QString& path, bool withIntermediates) {
    if (path.isEmpty()) {
        return false;
    }
    return withIntermediates ? QDir().mkpath(path) : QDir().mkdir(path);
}

bool FileManager::removeItem(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

std::optional<QByteArray> FileManager::readFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

bool FileManager::writeFileAtomically(const QString& path, const QByteArray& data) {
    if (path.isEmpty()) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
