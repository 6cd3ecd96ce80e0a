#pragma once

// Records of the experiment as CSV text for a spreadsheet: a first row naming the experiment,
// then exactly the rows tavsim --dump FILE --csv gives for the same records of the saved file.

#include "base/file_error.h"
#include "experiment.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class ExperimentFileReader;

// Where CSV text goes, a piece at a time.
using CsvOut = std::function<void(std::string_view)>;

// The first row: "# Experiment: NAME" and, when there is one, "; comments: LINE" (without its
// outer blanks), as one field.
[[nodiscard]] std::string CsvTitleRow(std::string_view experimentName, std::string_view comments);

// The one CSV writer: the header row, then one row per sample, for the records `recordNumbers`
// of `input` (in that order), each read once. The time column follows the first record's
// interval. Samples are turned from columns into rows in memory, or through a scratch file when
// there are many, so time grows in proportion to the records and memory stays bounded. Nothing
// is written when a record cannot be read (NotRead, naming the record) or the scratch file fails.
[[nodiscard]] FileResult WriteRecordsCsv(ExperimentFileReader& input,
                                         std::span<const int32_t> recordNumbers, const CsvOut& out);

// The records `recordNumbers` (each from 1 to NumRecords) of the experiment's work file as UTF-8
// CSV text under the title row. The experiment's buffer, block and calibration are not touched.
// A record that cannot be read gives the reason "record N could not be read".
[[nodiscard]] FileResultOf<std::string> RecordsAsCsv(const Experiment& experiment,
                                                     std::span<const int32_t> recordNumbers,
                                                     std::string_view experimentName);

// The records the display shows (the display list up to its first 0), in ascending order, each
// once.
[[nodiscard]] std::vector<int32_t> ShownRecords(const TDisplayList& list);

// Every record of the experiment, 1 to NumRecords.
[[nodiscard]] std::vector<int32_t> AllRecords(const Experiment& experiment);

} // namespace tav
