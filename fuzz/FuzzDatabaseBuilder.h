#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Builds a database file from fuzzer input that is SQL (the fixtures' SQL is the seed corpus), so a
// fuzzer mutates schemas and rows alike. Only statements that stay inside the file are run, with
// bounded size and work.
class FuzzDatabaseBuilder {
public:
    // A temporary sandbox and device root for the process, and a short step limit so that a
    // runaway statement ends quickly.
    static void prepareSandbox();
    // Builds the input into the sandbox's file `fileName`; its path, or nothing when the input
    // cannot be run.
    static QString buildInSandbox(const std::uint8_t* data, std::size_t size,
                                  const QString& fileName);
    // False when the input cannot be run; the file at `path` is replaced.
    static bool build(const QByteArray& sql, const QString& path);
};
