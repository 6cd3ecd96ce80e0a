#pragma once

// Why the window breaks into the main loop, and the one rule that decides whether a running
// sweep gives way.

#include <cstdint>

namespace tav {

enum class AbandonReason : uint8_t {
    Dialog,       // a modal dialog, file chooser or message box opens over the window
    Repaint,      // the display must be drawn anew (resized, zoomed, uncovered)
    MouseDrag,    // a cursor line or zero level dragged with the mouse
    RecordChoice, // another record chosen with the scroll bar or the record number box
    CursorKey,    // a cursor line or zero level moved with a key
    RecordKey,    // another record chosen with a key
};

// Whether an event of this kind abandons a running sweep. Keys do not: a key pressed while the
// trace grows is refused, so that a student who leans on an arrow key loses no sweep. Anything
// that covers, redraws or deliberately drags on the display does.
[[nodiscard]] constexpr bool AbandonsSweep(AbandonReason reason) {
    return reason != AbandonReason::CursorKey && reason != AbandonReason::RecordKey;
}

} // namespace tav
