/*
 * Reads channel 0 of a run of records from a data file, either all at once into StoredRecords (one
 * flat sample vector plus each record's number, zero and scale, seen as traces through traces())
 * or one record at a time through StoredTraceSource. Both go through ReadRecord into a
 * SampleBufferSize buffer and pick channel 0's samples with SamplePosition.
 */
#include "stored_records.h"

#include <algorithm>
#include <utility>

namespace tav {

std::vector<RecordTrace> StoredRecords::traces() const {
    std::vector<RecordTrace> t;
    // Each trace is a span into `samples` at i * n, so the views are left dangling once `samples`
    // grows or is freed.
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
    // A run reaching past NumRecords is cut short; one lying wholly beyond it reads nothing and
    // reports no failure.
    range.first = std::max(range.first, 1);
    range.last = std::min(range.last, header.NumRecords);
    for (int32_t n = range.first; n <= range.last; ++n) {
        if (!ReadRecord(header, block, n, buffer, channels)) {
            result.failedRecord = n;
            break;
        }
        if (r.numbers.empty()) // each record keeps its own interval; the header's is not kept up
            r.dtMs = static_cast<double>(block.dt) * 1000.0;
        r.numbers.push_back(n);
        for (int32_t i = 0; i < r.samplesPerRecord; ++i)
            r.samples.push_back(buffer[SamplePosition(header, channels, 0, i)]);
        r.zeros.push_back(RecordedZeroCount); // the membrane's potential, not the readout's
        r.scales.push_back(channels[0].ADCScale);
        const auto done = static_cast<int32_t>(r.numbers.size());
        // `stopped` stays false when progress declines on the last record, since every record was
        // read by then.
        if (progress && !progress(n, done, range.last - range.first + 1)) {
            result.stopped = n < range.last;
            break;
        }
    }
    return result;
}

StoredTraceSource::StoredTraceSource(TFileHeader header, TChannels channels, RecordRange range)
    : header_(std::move(header)), channels_(channels), range_(range), buffer_(SampleBufferSize),
      samples_(static_cast<size_t>(std::max(header_.NumSamples, 0))) {
    range_.first = std::max(range_.first, 1);
    range_.last = std::min(range_.last, header_.NumRecords);
}

int32_t StoredTraceSource::size() const {
    // A run with last below first holds no records rather than a negative count.
    return std::max(range_.last - range_.first + 1, 0);
}

bool StoredTraceSource::read(int32_t index, SampledTrace& out) {
    // The record number is set before reading so a failed read still names it.
    const int32_t n = range_.first + index;
    out.trace.record = n;
    if (!ReadRecord(header_, block_, n, buffer_, channels_))
        return false;
    for (size_t i = 0; i < samples_.size(); ++i)
        samples_[i] = buffer_[SamplePosition(header_, channels_, 0, static_cast<int32_t>(i))];
    out.trace.samples = samples_;
    out.trace.zeroCount = RecordedZeroCount;
    out.trace.mVPerCount = channels_[0].ADCScale;
    out.dtMs = static_cast<double>(block_.dt) * 1000.0;
    return true;
}

} // namespace tav
