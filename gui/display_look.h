#pragma once

// How the display draws for the student in front of it: the usual look, or, when chosen from
// the View menu, larger (thick traces, cursor and zero level lines, large text) and in colours
// that differ in lightness as well as hue. Only the screen follows it; the printed page keeps
// its own look. The choice is remembered between runs.

#include "experiment/experiment.h"

#include <QColor>

#include <cstdint>

namespace tav::gui {

struct DisplayLook {
    bool large = false;
    bool colourBlindSafe = false;
    bool axes = true; // a voltage scale on each strip and a time axis along the display

    // The pen colour for a trace: blue for the selected record and a running sweep, aqua for
    // overlays. Colour-blind safe: a dark trace over light grey overlays.
    [[nodiscard]] QColor traceColor(RecordRole role) const;
    // Pen widths in pixels; 0 is the usual one-pixel line.
    [[nodiscard]] int traceWidth() const { return large ? 3 : 0; }
    [[nodiscard]] int lineWidth() const { return large ? 3 : 0; }
    // A font size (pixels or points) as the display shows it: half as large again when large.
    [[nodiscard]] int textSize(int usual) const { return large ? (usual * 3 + 1) / 2 : usual; }

    [[nodiscard]] bool operator==(const DisplayLook&) const = default;

    [[nodiscard]] static DisplayLook Remembered();
    void remember() const;
};

} // namespace tav::gui
