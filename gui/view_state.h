#pragma once

// What the main window keeps about the screen and the mouse; the experiment keeps the rest.

#include <array>
#include <cstdint>
#include <string>

namespace tav {

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// What the display's arrow keys move: Left/Right a time cursor, Up/Down a zero level.
enum class KeyTarget : uint8_t { Readout, ZeroTime, ZeroLevel0, ZeroLevel1 };

struct ViewState {
    bool MouseIsDown = false;   // a button is held down on the display
    bool DoubleClicked = false; // a double click on the display since the last tick
    bool TimerBusy = false;     // a tick is running (a message box inside it runs the event loop)
    std::array<PixelPoint, 2> LastPoint{}; // last pixel plotted live, per channel
    std::string CaptionBase;
    KeyTarget ArrowTarget = KeyTarget::Readout; // chosen with Space on the display
};

} // namespace tav
