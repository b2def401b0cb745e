#pragma once

#include <QString>

// The one instance running on a sandbox holds an exclusive lock on a file in it for the life of
// its process. Taking it is one atomic step, so two starts at the same moment cannot both win, and
// the kernel lets go of it however the process ends (kill -9 and crashes included): a lock never
// outlives its holder, and whoever holds it may take over what a dead instance left behind.
class InstanceLock {
public:
    enum class Result {
        Acquired,      // this process holds the sandbox's lock (now or from before)
        HeldElsewhere, // another running process holds it
        Unavailable,   // the lock file cannot be opened or locked
    };

    // Takes the lock of the sandbox folder (its file "instance.lock") without waiting.
    static Result acquire(const QString& sandbox);
};
