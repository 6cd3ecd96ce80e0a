#include "csv_output.h"

#include "tool_error.h"

#include "csv_text.h"
#include "files/file_ptr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace tavsim {

namespace {

// Records whose channel-0 samples are turned from columns into rows together.
constexpr int32_t TileRecords = 256;
// Samples held in memory; beyond this the tiles go to a scratch file.
constexpr size_t MemorySamples = size_t{1} << 25;
// Samples of output rows assembled at once across all records.
constexpr size_t RowBlockSamples = size_t{1} << 22;

// Every record's channel-0 samples, kept as tiles of up to TileRecords records each, a tile
// row by row (sample i of each of its records, then sample i + 1), so that rows of the CSV can
// be read back tile by tile. Small files stay in memory, large ones in a scratch file.
class SampleTiles {
public:
    SampleTiles(int32_t records, int32_t rows) : records_(records), rows_(rows) {
        if (static_cast<size_t>(records) * static_cast<size_t>(rows) > MemorySamples) {
            scratch_.reset(std::tmpfile());
            if (!scratch_)
                throw FileError(std::string("cannot make a scratch file for the CSV rows: ") +
                                std::strerror(errno));
        }
    }

    // Appends the next tile: rows x Width(tile) samples, row by row.
    void Append(const std::vector<int16_t>& tile) {
        if (!scratch_) {
            memory_.insert(memory_.end(), tile.begin(), tile.end());
        } else if (std::fwrite(tile.data(), sizeof(int16_t), tile.size(), scratch_.get()) !=
                   tile.size()) {
            throw FileError(std::string("cannot write the scratch file for the CSV rows: ") +
                            std::strerror(errno));
        }
    }

    [[nodiscard]] int32_t Tiles() const { return (records_ + TileRecords - 1) / TileRecords; }
    [[nodiscard]] int32_t Width(int32_t tile) const {
        return std::min(TileRecords, records_ - tile * TileRecords);
    }

    // Rows first..first+count-1 of `tile` into `out`, row by row.
    void Read(int32_t tile, int32_t first, int32_t count, int16_t* out) {
        const size_t width = static_cast<size_t>(Width(tile));
        const size_t start = static_cast<size_t>(tile) * static_cast<size_t>(TileRecords) *
                                 static_cast<size_t>(rows_) +
                             static_cast<size_t>(first) * width;
        const size_t n = static_cast<size_t>(count) * width;
        if (!scratch_) {
            std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(start), n, out);
            return;
        }
        if (std::fseek(scratch_.get(), static_cast<long>(start * sizeof(int16_t)), SEEK_SET) != 0 ||
            std::fread(out, sizeof(int16_t), n, scratch_.get()) != n)
            throw FileError("cannot read back the scratch file for the CSV rows");
    }

private:
    int32_t records_;
    int32_t rows_;
    std::vector<int16_t> memory_;
    tav::FilePtr scratch_;
};

struct Columns {
    std::vector<float> scale; // each record's mV per count
    double intervalMs = 0;    // the first record's
};

// Reads every record once, keeping its channel-0 samples as counts from the zero level.
Columns ReadColumns(DataFileInput& input, SampleTiles& tiles) {
    const int32_t records = input.Header().NumRecords;
    const int32_t rows = input.Header().NumSamples;
    Columns columns;
    columns.scale.resize(static_cast<size_t>(records));
    std::vector<int16_t> record(tav::SampleBufferSize);
    std::vector<int16_t> tile;
    tav::TAnalysisBlock analysis;
    for (int32_t t = 0; t < tiles.Tiles(); ++t) {
        const int32_t width = tiles.Width(t);
        tile.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
        for (int32_t j = 0; j < width; ++j) {
            const int32_t r = t * TileRecords + j;
            input.Read(r + 1, analysis, record);
            if (r == 0)
                columns.intervalMs = static_cast<double>(analysis.dt) * 1000;
            // Reading a record sets the channel's scale from that record's range.
            columns.scale[static_cast<size_t>(r)] = input.Channels()[0].ADCScale;
            for (int32_t i = 0; i < rows; ++i)
                tile[static_cast<size_t>(i) * static_cast<size_t>(width) + static_cast<size_t>(j)] =
                    record[input.Position(0, i)];
        }
        tiles.Append(tile);
    }
    return columns;
}

} // namespace

void WriteCsv(DataFileInput& input, TextOutput& out) {
    const tav::TFileHeader& header = input.Header();
    const int32_t records = header.NumRecords;
    std::vector<int32_t> numbers(static_cast<size_t>(std::max(records, 0)));
    std::iota(numbers.begin(), numbers.end(), 1);
    out << tav::CsvHeaderRow(numbers);
    if (records < 1)
        return;

    const int32_t rows = header.NumSamples;
    SampleTiles tiles(records, rows);
    const Columns columns = ReadColumns(input, tiles);
    const int64_t zero = input.Channels()[0].ADCZero;

    const auto count = static_cast<size_t>(records);
    const int32_t rowsPerBlock = static_cast<int32_t>(
        std::clamp<size_t>(RowBlockSamples / count, 1, static_cast<size_t>(rows)));
    std::vector<int16_t> block(count * static_cast<size_t>(rowsPerBlock));
    std::vector<int16_t> piece(static_cast<size_t>(TileRecords) *
                               static_cast<size_t>(rowsPerBlock));
    for (int32_t first = 0; first < rows; first += rowsPerBlock) {
        const int32_t n = std::min(rowsPerBlock, rows - first);
        for (int32_t t = 0; t < tiles.Tiles(); ++t) {
            const auto width = static_cast<size_t>(tiles.Width(t));
            tiles.Read(t, first, n, piece.data());
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
                std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(i * width), width,
                            block.begin() + static_cast<std::ptrdiff_t>(
                                                i * count + static_cast<size_t>(t) * TileRecords));
        }
        for (int32_t i = 0; i < n; ++i) {
            out << tav::SampleTime(first + i, columns.intervalMs);
            for (size_t r = 0; r < count; ++r)
                out << ','
                    << tav::CsvValue(block[static_cast<size_t>(i) * count + r], zero,
                                     columns.scale[r]);
            out << '\n';
        }
    }
}

} // namespace tavsim
