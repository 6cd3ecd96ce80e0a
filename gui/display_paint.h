#pragma once

// What a picture of the records is painted with, wherever it is painted (the display, the
// magnification, the printed page, the exported figure): each channel's strip, the gain, the
// channels' zero levels, calibration, names and units, the sampling interval, the look and the
// size of the picture. Made in one place from the experiment and a view's strips, so that every
// picture reads the same values; two pictures of equal values have equal frames and axes.

#include "display/channel_strip.h"
#include "display/display_gain.h"
#include "display_look.h"
#include "experiment/experiment.h"

#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

namespace tav::gui {

struct DisplayPaint {
    ChannelStrips strips{};
    int32_t numChannels = 1;
    int32_t numSamples = 0;
    int32_t gainMV = GainSteps[0];         // the half-height of the voltage window
    std::array<int32_t, 2> zeroLevels{};   // counts
    std::array<double, 2> unitsPerCount{}; // channel units per count
    std::array<QString, 2> names;
    std::array<QString, 2> units;
    double msPerSample = 0;
    DisplayLook look;
    QSize size;            // the picture's size in its own coordinates
    double pixelRatio = 1; // device pixels per coordinate

    // The same frame, axes, zero levels and look, on a picture of the same size.
    [[nodiscard]] bool operator==(const DisplayPaint& other) const;
};

// The paint of the records of `experiment` shown in `strips` on a picture of `size` at
// `pixelRatio`, in `look` at the gain `gainMV`.
[[nodiscard]] DisplayPaint PaintOf(const Experiment& experiment, const ChannelStrips& strips,
                                   const DisplayLook& look, QSize size, double pixelRatio = 1,
                                   int32_t gainMV = GainSteps[0]);

} // namespace tav::gui
