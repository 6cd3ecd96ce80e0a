#pragma once

// What the display shows of one channel: the window of samples and counts on view and the pixel
// box it fills. It belongs to a view (the screen, the magnification dialog, the printed page),
// never to the data file, which keeps only the channel's calibration.

#include <array>
#include <cstdint>

namespace tav {

struct ChannelStrip {
    float xMin = 0, xMax = 0;     // first and last displayed sample index
    float yMin = 0, yMax = 0;     // lowest and highest displayed count
    float xScale = 0, yScale = 0; // pixels per sample, pixels per count
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
};

using ChannelStrips = std::array<ChannelStrip, 2>;

// The whole record (0 to numSamples - 1) and the converter's whole range (-2048 to 2047).
[[nodiscard]] inline ChannelStrip WholeRecordStrip(int32_t numSamples) {
    ChannelStrip strip;
    strip.xMax = static_cast<float>(numSamples - 1);
    strip.yMin = -2048;
    strip.yMax = 2047;
    return strip;
}

} // namespace tav
