#pragma once

#include <QString>

// Builds a database whose later rows sit only in its write-ahead log, as a copy of a phone taken
// while the database was in use: schemaSql runs and is checkpointed into the database file, then
// walSql runs in WAL mode and the connection closes without checkpointing (-wal and -shm stay).
bool buildWalDatabase(const QString& dbPath, const QString& schemaSql, const QString& walSql);
