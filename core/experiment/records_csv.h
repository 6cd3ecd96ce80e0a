#pragma once

// Records of the experiment as CSV text for a spreadsheet: a first row naming the experiment,
// then exactly the rows tavsim --dump FILE --csv gives for the same records of the saved file.

#include "experiment.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct CsvText {
    std::string text;    // the whole file's text; empty when `problem` is set
    std::string problem; // why the records could not be read, in words; empty on success
};

// The first row: "# Experiment: NAME" and, when there is one, "; comments: LINE" (without its
// outer blanks), as one field.
[[nodiscard]] std::string CsvTitleRow(std::string_view experimentName, std::string_view comments);

// The records `recordNumbers` (in that order; each from 1 to NumRecords) as UTF-8 CSV, each read
// once.
// The time column follows the first record's interval. The selected record is read again
// afterwards, so the buffer, the block and the calibration are as the display left them.
[[nodiscard]] CsvText RecordsAsCsv(Experiment& experiment, std::span<const int32_t> recordNumbers,
                                   std::string_view experimentName);

// The records the display shows (the display list up to its first 0), in ascending order, each
// once.
[[nodiscard]] std::vector<int32_t> ShownRecords(const TDisplayList& list);

// Every record of the experiment, 1 to NumRecords.
[[nodiscard]] std::vector<int32_t> AllRecords(const Experiment& experiment);

} // namespace tav
