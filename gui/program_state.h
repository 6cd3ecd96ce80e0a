#pragma once

// The one instance of the program's state: the experiment (work file header, channels, the
// analysis block, the model), the sample buffer, the main loop's state and the display list.
// Owned by the main window, so a test can make a fresh program, drive it and throw it away.

#include "display_list.h"
#include "files/data_file.h"
#include "model/deviates.h"
#include "model/model_parameters.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

enum LoopStates : uint8_t {
    lsIdle = 0,
    lsStartSweep = 1,
    lsSweep = 2,
    lsCommitRecord = 3,
    lsShowRecord = 4,
    lsShowCursor = 5,
};

enum CursorModes : uint8_t { cmReadout = 0, cmZeroTime = 1, cmZeroLevel = 2, cmNone = 3 };

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct ProgramState {
    uint8_t LoopState = lsIdle;
    uint8_t CursorMode = cmNone;
    int32_t DragChannel = 0;
    bool MouseIsDown = false;
    bool DoubleClicked = false;
    bool TimerBusy = false;
    int32_t SweepPos = 0;     // live plotting position in SampleBuffer, from 1
    int32_t SweepChannel = 0; // channel of the sample being plotted live
    float SweepX = 0;         // its sample index within the channel
    float SweepXStep = 0;
    std::array<PixelPoint, 2> LastPoint{};
    std::string CaptionBase;
    std::vector<int16_t> SampleBuffer; // SampleBufferSize samples while the window lives
    TDisplayList DisplayList;

    TFileHeader WorkHeader;
    TChannels Channels;
    TAnalysisBlock AnalysisBlock;
    TModelParameters Model;
    TModelParameters NormalModel;
    RandomGenerator Rng;
};

} // namespace tav
