#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, `kill`, Ctrl+C) handed over to the interface
// thread. The handler itself only writes the signal's number into a pipe, the one kind of work a
// signal handler may do safely; a socket notifier on the pipe's other end calls `onSignal` from
// the event loop. After the first signal the default action is restored, so a second one ends a
// process that hangs while it closes.
class TerminationSignals {
public:
    // Installs the handlers once per process; false when the pipe or a handler cannot be set up.
    // Needs a running QCoreApplication on the calling (interface) thread.
    static bool install(std::function<void(int signal)> onSignal);
};
