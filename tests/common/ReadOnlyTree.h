#pragma once

#include <QMap>
#include <QString>

// Makes a folder tree read-only for one test, the way phone extractions are often mounted: a
// read-only bind mount of the folder onto itself where the test may mount (root with the right
// capability), else every entry loses its write permission. Undone when it goes out of scope.
class ReadOnlyTree {
public:
    explicit ReadOnlyTree(const QString& folder);
    ~ReadOnlyTree();
    ReadOnlyTree(const ReadOnlyTree&) = delete;
    ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;

    // True when the kernel refuses writes (the mount worked); false when only the permissions
    // say so, which does not stop root.
    bool isMounted() const { return mounted_; }

    // Every entry under folder (relative path) with its kind, link target or content hash, so
    // that two calls compare equal exactly when nothing was created, changed or deleted.
    static QMap<QString, QString> fingerprint(const QString& folder);

private:
    QString folder_;
    bool mounted_ = false;
};
