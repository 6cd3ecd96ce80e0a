#pragma once

// The display in words, for a screen reader: which record is selected, its label, where channel
// 0 peaks and what the readout cursor reads, in the units and times the readout uses (values
// above the zero level, times from the zero-time cursor).

#include "experiment/experiment.h"

#include <string>

namespace tav {

// "Record 3 of 5, nerve, peak 46.8 mV at 1.93 ms, cursor -70.1 mV at 1.20 ms"; the label is left
// out when blank. "No records" before the first sweep.
[[nodiscard]] std::string DescribeDisplay(const Experiment& experiment, CursorIndexes cursors);

} // namespace tav
