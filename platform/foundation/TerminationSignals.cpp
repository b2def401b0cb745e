/*
 * Routes SIGTERM, SIGINT and SIGHUP through a non-blocking pipe: forwardSignal writes the signal
 * number as one byte, and a QSocketNotifier parented to the application reads it on the event loop
 * and calls onSignal. install works once per process and needs the QCoreApplication to exist
 * first.
 */
#include "platform/foundation/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Read and written by the signal handler, so it stays plain file-scope state; -1 until install
// opens the pipe.
int pipeEnds[2] = {-1, -1};

extern "C" void forwardSignal(int signal) {
    // The interrupted code may be about to read errno, and write can change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing to do on failure: a full pipe already holds a signal the loop will see.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

void restoreDefaults() {
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
}
} // namespace

bool TerminationSignals::install(std::function<void(int signal)> onSignal) {
    // An open pipe means install already ran, so a second call fails.
    if (pipeEnds[0] >= 0 || QCoreApplication::instance() == nullptr) {
        return false;
    }
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Reset so a later call can try again.
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    auto* notifier =
        new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, onSignal = std::move(onSignal)] {
                         unsigned char byte = 0;
                         if (::read(pipeEnds[0], &byte, 1) != 1) {
                             return;
                         }
                         // Only the first signal byte reaches onSignal: the notifier goes quiet
                         // and defaults return, so a further signal takes its default action.
                         notifier->setEnabled(false);
                         restoreDefaults();
                         if (onSignal) {
                             onSignal(byte);
                         }
                     });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the handler restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int signal : kSignals) {
        // ok comes last so every signal is still tried after one fails.
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    return ok;
}
