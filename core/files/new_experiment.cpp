/*
 * Sets up the starting state of a new experiment: the work file's layout and defaults, both
 * channels' calibration, and the analysis block written ahead of a committed sweep's samples.
 * ResetChannels reads ADCVoltageRange, so ResetWorkHeader must run before it.
 */
#include "new_experiment.h"

#include <algorithm>

namespace tav {

void ResetWorkHeader(TFileHeader& h) {
    h.NumChannels = 1;
    h.NumSamples = 1024;
    h.NumRecordSamples = h.NumSamples * h.NumChannels;
    h.AnalysisBytes = 512;
    // Two bytes per sample. With 1024 samples that is 2048 data bytes, and with the 512-byte
    // analysis block, 2560 bytes per record.
    h.DataBytes = 2 * h.NumRecordSamples;
    h.RecordBytes = h.DataBytes + h.AnalysisBytes;
    h.DataStart = HeaderBytes;
    h.NumRecords = 0;
    h.CurrentRecord = 0;
    h.dt = 0.001f;
    h.IdentLine = DefaultIdentLine;
    h.SaveHeader = false;
    h.Version = 7.0f;
    h.ADCVoltageRange = 0.15f;
}

void ResetChannels(TChannels& channels, const TFileHeader& header) {
    for (size_t i = 0; i < channels.size(); ++i) {
        TChannel& ch = channels[i];
        ch.ADCZero = 0;
        // Spreads the full span, twice ADCVoltageRange, over 4095 steps: 0.3 / 4095, about
        // 0.0000733 per step.
        ch.ADCScale = header.ADCVoltageRange * 2 / 4095;
        ch.ChannelOffset = static_cast<int32_t>(i);
        ch.CalibrationFactor = 0.001f;
        ch.Gain = 1.0f;
        ch.Units = "mV";
        ch.Name = "Vm";
    }
}

void FillCommittedBlock(TAnalysisBlock& block, const TFileHeader& header, const TChannels& channels,
                        int32_t recordNumber, float dt, const std::string& identText) {
    block.RecordStatus = "ACCEPTED";
    block.RecordType = "TEST";
    block.RecordNumber = static_cast<float>(recordNumber);
    block.dt = dt;
    block.Ident = identText.substr(0, 16);
    const int count = std::clamp(header.NumChannels, 0, 2);
    for (int i = 0; i < count; ++i)
        block.ChannelRange[static_cast<size_t>(i)] =
            header.ADCVoltageRange / channels[static_cast<size_t>(i)].Gain;
}

} // namespace tav
