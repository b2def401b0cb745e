#pragma once

#include <QString>

// Private snapshots of phone databases that SQLite would otherwise write beside: a database in
// WAL mode, or one with a journal beside it, would make SQLite create or recover files next to
// it, so it is read from a copy of the database and its -wal/-journal in a private folder of the
// cache (see SnapshotFolder): rows that so far sit only in the write-ahead log are read too.
//
// Snapshots are shared by every connection to the same unchanged files and live until the
// process ends; they are removed as it ends, or at the next start after it was killed.
class SqliteSnapshotStore {
public:
    SqliteSnapshotStore() = delete;

    // True when the database at path must be read from a snapshot rather than in place.
    static bool needsSnapshot(const QString& path);
    // The snapshot's database path for the files now at path, taken on first use; empty when it
    // cannot be taken.
    static QString snapshotOf(const QString& path);
};
