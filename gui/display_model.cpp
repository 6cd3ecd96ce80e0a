/*
 * Resets and moves the display's view state. startOver and zoomOut put every strip back on the
 * whole record. The cursor methods map a column or a step through the first channel's strip, and
 * each returns the index the cursor had.
 */
#include "display_model.h"

#include "display/display_math.h"

#include <algorithm>

namespace tav::gui {

void DisplayModel::startOver(int32_t numSamples) {
    readoutIndex = 128;
    zeroTimeIndex = 0;
    ClearDisplayList(list);
    // zoomOut also clears the cursor mode, so nothing stays dragged.
    zoomOut(numSamples);
}

void DisplayModel::zoomOut(int32_t numSamples) {
    for (ChannelStrip& strip : strips) {
        // Only the window's limits are copied, so each strip keeps its own scales and pixel box.
        const ChannelStrip whole = WholeRecordStrip(numSamples);
        strip.xMin = whole.xMin;
        strip.xMax = whole.xMax;
        strip.yMin = whole.yMin;
        strip.yMax = whole.yMax;
    }
    cursorMode = CursorMode::cmNone;
}

int32_t DisplayModel::moveTimeCursor(TimeCursor cursor, int32_t x) {
    int32_t& index = cursorIndex(cursor);
    const int32_t previous = index;
    // Only the first channel's strip maps columns to samples, for either cursor.
    index = IndexAtColumn(strips[0], x);
    return previous;
}

int32_t DisplayModel::stepTimeCursor(TimeCursor cursor, int32_t samples) {
    int32_t& index = cursorIndex(cursor);
    const int32_t previous = index;
    index = StepIndex(strips[0], index, samples);
    return previous;
}

void DisplayModel::keepReadoutInView() {
    const ChannelStrip& s = strips[0];
    // With xMin 100 and xMax 611, a readout outside the range goes to Trunc(355.5).
    if (readoutIndex < s.xMin || readoutIndex > s.xMax)
        readoutIndex = Trunc((static_cast<double>(s.xMin) + s.xMax) * 0.5);
}

void DisplayModel::setDragChannel(int32_t channel) {
    // Only channels 0 and 1 can be dragged; any other value is held to the nearer of them.
    dragChannel = std::clamp(channel, 0, 1);
}

} // namespace tav::gui
