#pragma once

// The main loop's state, what a drag on the display moves, and which time cursor is meant.

#include <algorithm>
#include <cstdint>

namespace tav {

// The step the next tick performs.
enum class LoopState : uint8_t {
    Idle = 0,
    StartSweep = 1,
    Sweep = 2,
    CommitRecord = 3,
    ShowRecord = 4,
    ShowCursor = 5,
};

// A sweep is under way: started, running or being recorded.
[[nodiscard]] inline bool SweepRunning(LoopState state) {
    return state == LoopState::StartSweep || state == LoopState::Sweep ||
           state == LoopState::CommitRecord;
}

// What a drag on the display moves, chosen while the mouse hovers.
enum class CursorMode : uint8_t { cmReadout = 0, cmZeroTime = 1, cmZeroLevel = 2, cmNone = 3 };

// The two vertical lines: the readout cursor (labelled "1") and the zero-time cursor ("0").
enum class TimeCursor : uint8_t { Readout, ZeroTime };

} // namespace tav
