/*
 * Reads a range of records from the work file, keeping channel 0 of each in one flat sample array
 * alongside parallel numbers, zeros and scales. traces() then views each record as a slice of
 * samplesPerRecord samples.
 */
#include "stored_records.h"

#include <algorithm>

namespace tav {

std::vector<RecordTrace> StoredRecords::traces() const {
    std::vector<RecordTrace> t;
    const auto n = static_cast<size_t>(samplesPerRecord);
    for (size_t i = 0; i < numbers.size(); ++i)
        t.push_back(
            {numbers[i], std::span<const int16_t>(samples).subspan(i * n, n), zeros[i], scales[i]});
    return t;
}

StoredRecordsRead ReadStoredRecords(TFileHeader header, TChannels channels, RecordRange range,
                                    const RecordProgress& progress) {
    StoredRecordsRead result;
    StoredRecords& r = result.records;
    r.samplesPerRecord = std::max(header.NumSamples, 0);
    std::vector<int16_t> buffer(SampleBufferSize);
    TAnalysisBlock block;
    // Clamps the range to 1..NumRecords. Example: 0..50 with 20 records reads 1..20, reported as a
    // total of 20.
    range.first = std::max(range.first, 1);
    range.last = std::min(range.last, header.NumRecords);
    for (int32_t n = range.first; n <= range.last; ++n) {
        // A failed read stops the loop; records before it stay kept, and failedRecord names the
        // one that failed.
        if (!ReadRecord(header, block, n, buffer, channels)) {
            result.failedRecord = n;
            break;
        }
        if (r.numbers.empty()) // each record keeps its own interval; the header's is not kept up
            r.dtMs = static_cast<double>(block.dt) * 1000.0;
        r.numbers.push_back(n);
        for (int32_t i = 0; i < r.samplesPerRecord; ++i)
            r.samples.push_back(buffer[SamplePosition(header, channels, 0, i)]);
        r.zeros.push_back(channels[0].ADCZero);
        r.scales.push_back(channels[0].ADCScale);
        const auto done = static_cast<int32_t>(r.numbers.size());
        // A false return from progress marks stopped only when records remain; stopping after the
        // last record is a complete read.
        if (progress && !progress(n, done, range.last - range.first + 1)) {
            result.stopped = n < range.last;
            break;
        }
    }
    return result;
}

} // namespace tav
