#pragma once

// What the display shows, as the window keeps it: each channel's strip (the window of samples
// and counts on view and its pixel box), the readout and zero-time cursors, what a drag on the
// display moves, and the list of records drawn. The experiment keeps only what the data file
// stores; the zero levels are the file's, so they stay with the experiment.

#include "display/channel_strip.h"
#include "display/display_list.h"
#include "experiment/loop_state.h"

#include <cstdint>

namespace tav::gui {

class DisplayModel {
public:
    ChannelStrips strips{WholeRecordStrip(1024), WholeRecordStrip(1024)};
    int32_t readoutIndex = 128; // the readout cursor's sample index
    int32_t zeroTimeIndex = 0;  // the zero-time cursor's sample index
    CursorMode cursorMode = CursorMode::cmNone;
    int32_t dragChannel = 0; // whose zero level a drag or the arrow keys move
    TDisplayList list;       // the records on the display and what is still to be drawn

    // A fresh or loaded experiment of `numSamples` samples a record: no records listed, the whole
    // record on view, the cursors back at their start, nothing dragged.
    void startOver(int32_t numSamples);
    // Every channel shows the whole record and the converter's whole range; nothing dragged.
    void zoomOut(int32_t numSamples);
    [[nodiscard]] int32_t& cursorIndex(TimeCursor cursor) {
        return cursor == TimeCursor::Readout ? readoutIndex : zeroTimeIndex;
    }
    // The cursor to the sample under pixel column `x`, held in the displayed range. Returns the
    // index it had.
    int32_t moveTimeCursor(TimeCursor cursor, int32_t x);
    // The cursor moved by `samples`, held in the displayed range. Returns the index it had.
    int32_t stepTimeCursor(TimeCursor cursor, int32_t samples);
    // A readout cursor outside the displayed time range goes to its middle.
    void keepReadoutInView();
    void setDragChannel(int32_t channel);
};

} // namespace tav::gui
