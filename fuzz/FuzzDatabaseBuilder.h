#pragma once

#include <QByteArray>
#include <QString>

// Builds a database file from fuzzer input that is SQL (the fixtures' SQL seeds the corpus), so a
// fuzzer mutates schemas and rows alike. Only statements that stay inside the file are run, with
// bounded size and work.
class FuzzDatabaseBuilder {
public:
    // False when the input cannot be run; the file at `path` is replaced.
    static bool build(const QByteArray& sql, const QString& path);
};
