#pragma once

// The header, channels and analysis block of a fresh experiment, and the analysis block of a
// committed sweep.

#include "data_file.h"

#include <string>

namespace tav {

inline constexpr const char* DefaultIdentLine = " Put Name/Group/Experiment info. here ";

// Header fields of a fresh experiment's work file; the file name and handle are left alone.
void ResetWorkHeader(TFileHeader& header);

// Calibration, zero levels, units and names of a fresh experiment, for both channel records.
void ResetChannels(TChannels& channels, const TFileHeader& header);

// What a committed sweep stores in front of its samples: "ACCEPTED", "TEST", its number, the
// model's step as interval, the ident text cut to 16 characters, and each channel's input range.
// Reserved fields keep what `block` held.
void FillCommittedBlock(TAnalysisBlock& block, const TFileHeader& header, const TChannels& channels,
                        int32_t recordNumber, float dt, const std::string& identText);

} // namespace tav
