#pragma once

// Drawing one channel of a record on the screen: the pixels TraceRecord names, each unbroken
// run of lines drawn as one polyline (a 200-record redraw is then a few hundred painter calls,
// not hundreds of thousands).

#include "display/display_math.h"
#include "widgets/canvas.h"

#include <cstdint>
#include <span>

namespace tav::gui {

void DrawTrace(widgets::Canvas& canvas, const PlotMapping& m, std::span<const int16_t> samples,
               int32_t numSamples, int32_t numChannels, int32_t position);

} // namespace tav::gui
