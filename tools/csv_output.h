#pragma once

// Records as CSV: a header row "time_ms,vm_mV_1,...,vm_mV_N", then one row per sample with the
// time (sample index times the first record's interval, in ms) and each record's channel 0
// value ((count - ADCZero) * ADCScale, in mV), in plain decimal.

#include "data_file_input.h"
#include "text_output.h"

namespace tavsim {

// The records are read column by column, a block of rows at a time, so memory stays small
// whatever the number of records.
void WriteCsv(DataFileInput& input, TextOutput& out);

} // namespace tavsim
