/*
 * Termination signals reach the interface thread through a self-pipe. The handler writes one byte
 * per signal to the write end, and a notifier on the read end calls readSignals, which drains
 * every waiting byte into onSignal_. The pipe ends are file-scope variables because the handler
 * can reach nothing else, so a second object finds signalReadEnd open and sets up nothing.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tav::gui {

namespace {

constexpr std::array<int, 3> HandledSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; the handler can reach nothing else.
int signalReadEnd = -1;
// It is volatile sig_atomic_t so the handler sees whole values when the destructor clears it.
volatile std::sig_atomic_t signalWriteEnd = -1;

std::array<struct sigaction, HandledSignals.size()> previousActions{};

extern "C" void WriteSignalNumber(int signal) {
    // write may change errno, and the code the signal interrupted may be about to read errno.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (signalWriteEnd >= 0)
        (void)!::write(signalWriteEnd, &number, 1); // a full pipe already has one waiting
    errno = savedErrno;
}

bool InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < HandledSignals.size(); ++i)
        if (::sigaction(HandledSignals[i], &action, &previousActions[i]) != 0)
            return false;
    return true;
}

void RestoreHandlers() {
    for (size_t i = 0; i < HandledSignals.size(); ++i)
        ::sigaction(HandledSignals[i], &previousActions[i], nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    std::array<int, 2> ends{};
    // When a pipe is already open or pipe2 fails, notifier_ stays null and installed_ stays false,
    // so the destructor does nothing.
    if (signalReadEnd >= 0 || ::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalReadEnd = ends[0];
    signalWriteEnd = ends[1];
    notifier_ = new QSocketNotifier(signalReadEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    installed_ = InstallHandlers();
}

// The handlers are restored and the write end cleared before the descriptors are closed, so no
// handler writes to a closed descriptor.
TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr)
        return;
    RestoreHandlers();
    delete notifier_;
    const int writeEnd = signalWriteEnd;
    signalWriteEnd = -1;
    ::close(writeEnd);
    ::close(signalReadEnd);
    signalReadEnd = -1;
}

void TerminationSignals::readSignals() {
    unsigned char number = 0;
    // The read end is non-blocking, so the loop stops once the pipe is empty instead of waiting.
    while (::read(signalReadEnd, &number, 1) == 1)
        if (onSignal_)
            onSignal_(number);
}

} // namespace tav::gui
