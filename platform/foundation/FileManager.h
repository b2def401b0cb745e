#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The phone's file manager on the local file system. Operations report success as bool and never
// throw; callers that ignore the outcome may.
class FileManager {
public:
    static bool fileExists(const QString& path);
    static bool isDirectory(const QString& path);
    // Entry names one level deep (no "." or ".."), hidden ones included; empty when unreadable.
    static QStringList contentsOfDirectory(const QString& path);
    static bool createDirectory(const QString& path, bool withIntermediates = true);
    // Removes a file or a whole folder.
    static bool removeItem(const QString& path);
    // Readies path for a file of ours to be created: a link standing there (to a file, a folder
    // or nowhere) is removed, its target left alone. False when a link stays in place.
    static bool removeLinkAt(const QString& path);
    // Creates (or empties) a regular file of ours for writing and gives its open descriptor, -1 on
    // failure. A link standing at path is removed first; one put there in between is refused
    // rather than followed, and so is anything that is not a regular file.
    static int createFileForWriting(const QString& path);
    // True for a regular file (after links); FIFOs, devices and sockets could block or never end.
    static bool isRegularFile(const QString& path);
    // Reads a regular file whole; anything else (a FIFO, a device, a folder) gives nullopt
    // without blocking. With maxBytes (0 or more), a file longer than that gives nullopt too,
    // and no more than maxBytes + 1 bytes are ever read.
    static std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes = -1);
    // Replaces the file in one step (write to a temporary file beside it, then rename), so a
    // reader never sees half a file. A link standing at path is replaced, never written through.
    // Fails when the folder does not exist.
    static bool writeFileAtomically(const QString& path, const QByteArray& data);
};
