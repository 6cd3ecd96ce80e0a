#pragma once

// A data file's header as read and one line per record, for people to read.

#include "experiment/experiment_file_reader.h"
#include "text_output.h"

namespace tavsim {

// The header block's values: version, channels, samples per channel, records, interval,
// converter range, ident line, and per channel its name, units, calibration, gain and zero.
void WriteHeaderSummary(const tav::ExperimentFileReader& input, TextOutput& out);

// A heading, then per record: its place in the file, number, status, type, interval in ms,
// ident, and each channel's minimum and maximum in its units. Throws FileError when a record
// cannot be read.
void WriteRecordLines(tav::ExperimentFileReader& input, TextOutput& out);

} // namespace tavsim
