#pragma once

// Records as CSV: a header row "time_ms,vm_mV_1,...,vm_mV_N", then one row per sample with the
// time (sample index times the first record's interval, in ms) and each record's channel 0
// value ((count - ADCZero) * ADCScale, in mV), in plain decimal.

#include "data_file_input.h"
#include "text_output.h"

namespace tavsim {

// Each record is read once; its samples are turned into rows in memory, or through a scratch
// file when there are many, so time grows in proportion to the file and memory stays bounded.
void WriteCsv(DataFileInput& input, TextOutput& out);

} // namespace tavsim
