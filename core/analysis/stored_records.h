#pragma once

// Records of a data file read for analysis: channel 0's samples of a run of records, with the
// calibration of each, held together so the analysis can look at them as traces.

#include "files/data_file.h"
#include "record_measurement.h"
#include "record_range.h"
#include "trace_source.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tav {

struct StoredRecords {
    int32_t samplesPerRecord = 0;
    double dtMs = 0; // the first record's sampling interval; 0 when no record was read
    std::vector<int32_t> numbers;
    std::vector<int16_t> samples; // records one after another, samplesPerRecord each
    std::vector<double> zeros;
    std::vector<double> scales;

    // Views of the records held; valid while this is unchanged.
    [[nodiscard]] std::vector<RecordTrace> traces() const;
};

// Called after each record is read, with its number and how many of the run are read so far;
// false stops the reading there, keeping the records read.
using RecordProgress = std::function<bool(int32_t record, int32_t done, int32_t total)>;

// Reads records range.first..range.last of the open data file `header` describes. `channels`
// is the file's calibration; it is copied, so the caller's channels and analysis block are not
// touched. On a record that cannot be read, `records` holds the records before it and
// `failedRecord` names the one that could not (0 when all were read).
struct StoredRecordsRead {
    StoredRecords records;
    int32_t failedRecord = 0;
    bool stopped = false; // `progress` stopped the reading
};
[[nodiscard]] StoredRecordsRead ReadStoredRecords(TFileHeader header, TChannels channels,
                                                  RecordRange range,
                                                  const RecordProgress& progress = {});

// Channel 0 of records range.first..range.last (cut to 1..NumRecords) of the open data file
// `header` describes, read one at a time with each record's stored interval and calibration.
// The header and channels are copies: the caller's are not touched, and the handle in `header`
// is the only thing shared (a reader on another thread opens its own).
class StoredTraceSource final : public TraceSource {
public:
    StoredTraceSource(TFileHeader header, TChannels channels, RecordRange range);
    [[nodiscard]] int32_t size() const override;
    [[nodiscard]] bool read(int32_t index, SampledTrace& out) override;

private:
    TFileHeader header_;
    TChannels channels_;
    RecordRange range_;
    TAnalysisBlock block_;
    std::vector<int16_t> buffer_;
    std::vector<int16_t> samples_;
};

} // namespace tav
