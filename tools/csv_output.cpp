#include "csv_output.h"

#include <algorithm>
#include <vector>

namespace tavsim {

namespace {

// Samples held at once across all records of one block of rows.
constexpr size_t BlockSamples = size_t{1} << 20;

} // namespace

void WriteCsv(DataFileInput& input, TextOutput& out) {
    const tav::TFileHeader& header = input.Header();
    const int32_t records = header.NumRecords;
    out << "time_ms";
    for (int32_t n = 1; n <= records; ++n)
        out << ",vm_mV_" << std::to_string(n);
    out << '\n';
    if (records < 1)
        return;

    const size_t count = static_cast<size_t>(records);
    const int32_t rows = header.NumSamples;
    const int32_t rowsPerBlock = static_cast<int32_t>(
        std::clamp<size_t>(BlockSamples / count, 1, static_cast<size_t>(rows)));
    std::vector<int16_t> record(tav::SampleBufferSize);
    std::vector<int16_t> block(count * static_cast<size_t>(rowsPerBlock));
    std::vector<float> scale(count);
    double intervalMs = 0;
    tav::TAnalysisBlock analysis;
    for (int32_t first = 0; first < rows; first += rowsPerBlock) {
        const int32_t last = std::min(rows, first + rowsPerBlock);
        for (size_t r = 0; r < count; ++r) {
            input.Read(static_cast<int32_t>(r) + 1, analysis, record);
            if (r == 0)
                intervalMs = static_cast<double>(analysis.dt) * 1000;
            // Reading a record sets the channel's scale from that record's range.
            scale[r] = input.Channels()[0].ADCScale;
            for (int32_t i = first; i < last; ++i)
                block[r * static_cast<size_t>(rowsPerBlock) + static_cast<size_t>(i - first)] =
                    record[input.Position(0, i)];
        }
        for (int32_t i = first; i < last; ++i) {
            out << PlainDecimal(static_cast<float>(i * intervalMs));
            for (size_t r = 0; r < count; ++r) {
                const int16_t s =
                    block[r * static_cast<size_t>(rowsPerBlock) + static_cast<size_t>(i - first)];
                const int64_t fromZero = static_cast<int64_t>(s) - input.Channels()[0].ADCZero;
                out << ',' << PlainDecimal(static_cast<float>(fromZero) * scale[r]);
            }
            out << '\n';
        }
    }
}

} // namespace tavsim
