#pragma once

#include <QString>

struct sqlite3;

// Opens a phone database for reading without creating, changing or deleting anything beside it,
// also on a read-only mount. A database in WAL mode, or one with a journal beside it, would make
// SQLite create or recover files next to it, so it is read from a private snapshot (the database
// and its -wal/-journal copied into a private folder of the cache, see SnapshotFolder): rows that
// so far sit only in the write-ahead log are read too. Other databases are opened in place,
// read-only.
//
// Snapshots are shared by every connection to the same unchanged files and live until the
// process ends; they are removed as it ends, or at the next start after it was killed. Every
// connection also knows localseconds() (LocalTime).
class ReadOnlyDatabase {
public:
    // A new connection, or null for an empty path, a missing file or one SQLite refuses. The
    // caller closes it with sqlite3_close_v2.
    static sqlite3* open(const QString& path);
    // True when open() reads the database at path from a snapshot rather than in place.
    static bool needsSnapshot(const QString& path);
};
