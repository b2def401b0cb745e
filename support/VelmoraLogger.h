#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

using LogSeverity = std::int32_t;

// Severity values shared by the whole system.
namespace Severity {
inline constexpr LogSeverity Critical = 2;
inline constexpr LogSeverity Severe = 1;
inline constexpr LogSeverity Info = 0;
inline constexpr LogSeverity Dev = -1;
} // namespace Severity

// The file logger and keeper of the data folder's location. Class operations only.
class VelmoraLogger {
public:
    VelmoraLogger() = delete;

    static QString docsPath();
    static QString logFilePath();
    // A null QString is written as "(null)".
    static void log(const QString& message, LogSeverity severity);
    static bool isSimulator();

    // Writes entries held back by a BufferedScope.
    static void flush();

    // While one lives, the entries of its thread are held back and written in large pieces
    // (when enough have gathered, when an entry for another file comes, when the last scope
    // ends and at exit), all to the log file the scope began with: for long runs that log
    // every step. Entries of other threads for the same file join the held-back ones in their
    // order. The file ends with the same bytes.
    class BufferedScope {
    public:
        BufferedScope();
        ~BufferedScope();
        BufferedScope(const BufferedScope&) = delete;
        BufferedScope& operator=(const BufferedScope&) = delete;
    };

    // While one lives, the entries of its thread are held back in `into`, formatted as they would
    // have been written, for writeHeld() to write later in their proper place. A scope with a
    // null list writes as usual, which lets work in between log in order. Scopes nest.
    class CaptureScope {
    public:
        explicit CaptureScope(QStringList* into);
        ~CaptureScope();
        CaptureScope(const CaptureScope&) = delete;
        CaptureScope& operator=(const CaptureScope&) = delete;

    private:
        QStringList* previous_;
    };

    // Writes entries held by a CaptureScope, in their order, as log() would have.
    static void writeHeld(const QStringList& entries);

    // While one lives, the entries of its thread are dropped: for work done a second time
    // whose trail has already been written once.
    class MutedScope {
    public:
        MutedScope();
        ~MutedScope();
        MutedScope(const MutedScope&) = delete;
        MutedScope& operator=(const MutedScope&) = delete;
    };
};
