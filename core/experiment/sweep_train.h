#pragma once

// Repeated sweeps: "Do Sweep" with a repeat count makes a train of sweeps, each started
// `interval` seconds after the one before it started (at once when that one took longer), until
// the count is recorded or the train is stopped; a stop lets the sweep under way finish and be
// recorded. A sweep broken off (a dialog, a repaint) is not counted and is made again, except that
// a single sweep broken off is over (the student asked for one sweep, and may press again). Times
// are seconds on a clock that only goes forward.

#include <cstdint>

namespace tav {

class SweepTrain {
public:
    static constexpr int32_t MaxCount = 500;
    static constexpr double MaxInterval = 3600; // s

    // A train of `count` sweeps (held within 1 to MaxCount), `interval` seconds apart (held within
    // 0 to MaxInterval), its first sweep starting now.
    void Start(int32_t count, double interval);
    // No sweep starts any more.
    void Stop() { count_ = 0; }
    // A sweep of the train started at `now`.
    void SweepStarted(double now) { lastStart_ = now; }
    // A sweep of the train was recorded; the train ends with the last one.
    void SweepRecorded();
    // The sweep under way was broken off, unrecorded.
    void SweepBrokenOff() {
        if (count_ == 1)
            Stop();
    }

    // Sweeps are still to be made: the one under way or one still to start.
    [[nodiscard]] bool running() const { return count_ > 0; }
    // More than one sweep is to be made, so that there is something to stop.
    [[nodiscard]] bool repeating() const { return count_ > 1; }
    // Whether the next sweep may start at `now`.
    [[nodiscard]] bool Due(double now) const { return running() && now - lastStart_ >= interval_; }
    // The sweep under way or next, from 1, and how many the train makes (0 when it is not running).
    [[nodiscard]] int32_t current() const { return recorded_ + 1; }
    [[nodiscard]] int32_t count() const { return count_; }

private:
    int32_t count_ = 0;
    int32_t recorded_ = 0;
    double interval_ = 0;
    double lastStart_ = 0;
};

} // namespace tav
