#pragma once

// The magnification dialog's arithmetic: the frame that shows a whole record in a small box,
// the selection rectangle that marks a display window within it, the pointer zones that choose
// how a drag changes the rectangle, the drag itself, and the rectangle turned back into display
// windows. Pixel values are paint-box pixels; windows are sample indices and counts.

#include "channel_strip.h"

#include <cstdint>
#include <optional>

namespace tav {

struct SelectionRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const SelectionRect&, const SelectionRect&) = default;
};

// What a drag changes, chosen by the zone the pointer last hovered over.
enum class DragMode : uint8_t {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    LeftEdge,
    RightEdge,
    TopEdge,
    BottomEdge,
    MoveAll,
};

struct PixelAnchor {
    int32_t x = 0;
    int32_t y = 0;
};

// A copy of `channel` whose window is the whole record (0 to numSamples, -2048 to 2047) and
// whose box is a width x height paint box less a border of a fiftieth on each side. The scales
// are set as by SetFrameScales.
[[nodiscard]] ChannelStrip ZoomFrame(const ChannelStrip& strip, int32_t width, int32_t height,
                                     int32_t numSamples);

// Pixels per sample and per count of the frame's box and window.
void SetFrameScales(ChannelStrip& frame);

// The rectangle that `channel`'s display window covers in the frame.
[[nodiscard]] SelectionRect SelectionOfWindow(const ChannelStrip& frame, const ChannelStrip& strip);

// The zone under the pointer at (x, y): a corner (within 10 pixels, measured as |dx| + |dy|),
// an edge (within 10 pixels, along its length), the inside, or none (nullopt). Corners are
// tried before edges, and within each kind left/top before right/bottom.
[[nodiscard]] std::optional<DragMode> HoverZone(const SelectionRect& r, int32_t x, int32_t y);

// The rectangle after the pointer moved to (x, y) in `mode`. An edge follows the pointer only
// when it then stays more than 10 pixels from the opposite edge; MoveAll shifts the rectangle by
// the pointer's movement since `anchor`, keeping its size at the frame's border, and moves the
// anchor to (x, y). Every edge is finally held within the frame's box.
[[nodiscard]] SelectionRect DragSelection(SelectionRect r, DragMode mode, int32_t x, int32_t y,
                                          PixelAnchor& anchor, const ChannelStrip& frame);

// The rectangle moved by (dx, dy) pixels from the keyboard, held within the frame's box; with
// `farEdge` only its right and bottom edges move, resizing it as a drag of those edges would.
[[nodiscard]] SelectionRect NudgeSelection(const SelectionRect& r, int32_t dx, int32_t dy,
                                           bool farEdge, const ChannelStrip& frame);

// Turns the rectangle back into display windows: the time window of the first `numChannels`
// channels and the amplitude window of channel 0, unrounded. Leaves every window alone when the
// frame's scales are not finite and positive (a record without samples).
void ApplySelection(const SelectionRect& r, const ChannelStrip& frame, ChannelStrips& strips,
                    int32_t numChannels);

} // namespace tav
