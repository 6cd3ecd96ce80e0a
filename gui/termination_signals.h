#pragma once

// SIGTERM, SIGINT and SIGHUP end the program in order instead of killing it on the spot.
//
// The signal handler only writes the signal's number into a pipe; a socket notifier reads it on
// the interface thread and runs the given action there, between two events, so the action may do
// anything a menu command does.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tav::gui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; `onSignal` runs once per signal received, with its number. Only one
    // object may exist at a time.
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                QObject* parent = nullptr);
    ~TerminationSignals() override; // restores the handlers that were in place before

    // False when the pipe or the handlers could not be set up (the handlers in place before
    // then stay).
    [[nodiscard]] bool installed() const { return installed_; }

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace tav::gui
