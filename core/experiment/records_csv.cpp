#include "records_csv.h"
#include "experiment_state.h"

#include "analysis/record_measurement.h"
#include "experiment_file_reader.h"
#include "files/file_ptr.h"
#include "text/csv_text.h"
#include "text/text_trim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tav {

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
                problem_ = Failed(FileFailure::NotOpened, {}, errno,
                                  std::string("cannot make a scratch file for the CSV rows: ") +
                                      std::strerror(errno));
        }
    }

    // Why the tiles cannot be kept, when they cannot.
    [[nodiscard]] const FileResult& problem() const { return problem_; }

    // Appends the next tile: rows x Width(tile) samples, row by row.
    [[nodiscard]] FileResult Append(const std::vector<int16_t>& tile) {
        if (!scratch_) {
            memory_.insert(memory_.end(), tile.begin(), tile.end());
        } else if (std::fwrite(tile.data(), sizeof(int16_t), tile.size(), scratch_.get()) !=
                   tile.size()) {
            return Failed(FileFailure::NotWritten, {}, errno,
                          std::string("cannot write the scratch file for the CSV rows: ") +
                              std::strerror(errno));
        }
        return {};
    }

    [[nodiscard]] int32_t Tiles() const { return (records_ + TileRecords - 1) / TileRecords; }
    [[nodiscard]] int32_t Width(int32_t tile) const {
        return std::min(TileRecords, records_ - tile * TileRecords);
    }

    // Rows first..first+count-1 of `tile` into `out`, row by row.
    [[nodiscard]] FileResult Read(int32_t tile, int32_t first, int32_t count, int16_t* out) {
        const size_t width = static_cast<size_t>(Width(tile));
        const size_t start = static_cast<size_t>(tile) * static_cast<size_t>(TileRecords) *
                                 static_cast<size_t>(rows_) +
                             static_cast<size_t>(first) * width;
        const size_t n = static_cast<size_t>(count) * width;
        if (!scratch_) {
            std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(start), n, out);
            return {};
        }
        if (std::fseek(scratch_.get(), static_cast<long>(start * sizeof(int16_t)), SEEK_SET) != 0 ||
            std::fread(out, sizeof(int16_t), n, scratch_.get()) != n)
            return Failed(FileFailure::NotRead, {}, 0,
                          "cannot read back the scratch file for the CSV rows");
        return {};
    }

private:
    int32_t records_;
    int32_t rows_;
    std::vector<int16_t> memory_;
    FilePtr scratch_;
    FileResult problem_;
};

struct Columns {
    std::vector<float> scale; // each record's mV per count
    double intervalMs = 0;    // the first record's
};

// Reads each record of `numbers` once, keeping its channel-0 samples as stored counts.
FileResult ReadColumns(ExperimentFileReader& input, std::span<const int32_t> numbers,
                       SampleTiles& tiles, Columns& columns) {
    const int32_t rows = input.Header().NumSamples;
    columns.scale.resize(numbers.size());
    std::vector<int16_t> record(SampleBufferSize);
    std::vector<int16_t> tile;
    TAnalysisBlock analysis;
    for (int32_t t = 0; t < tiles.Tiles(); ++t) {
        const int32_t width = tiles.Width(t);
        tile.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
        for (int32_t j = 0; j < width; ++j) {
            const int32_t r = t * TileRecords + j;
            if (FileResult read = input.Read(numbers[static_cast<size_t>(r)], analysis, record);
                !read)
                return read;
            if (r == 0)
                columns.intervalMs = static_cast<double>(analysis.dt) * 1000;
            // Reading a record sets the channel's scale from that record's range.
            columns.scale[static_cast<size_t>(r)] = input.Channels()[0].ADCScale;
            for (int32_t i = 0; i < rows; ++i)
                tile[static_cast<size_t>(i) * static_cast<size_t>(width) + static_cast<size_t>(j)] =
                    record[input.Position(0, i)];
        }
        if (FileResult kept = tiles.Append(tile); !kept)
            return kept;
    }
    return {};
}

// The header's text (Latin-1, as the file stores it) as UTF-8, which spreadsheets expect.
std::string Latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

} // namespace

std::string CsvTitleRow(std::string_view experimentName, std::string_view comments) {
    std::string title = "# Experiment: ";
    title.append(experimentName);
    comments = TrimBlanks(comments);
    if (!comments.empty())
        title.append("; comments: ").append(comments);
    return CsvField(title) + '\n';
}

FileResult WriteRecordsCsv(ExperimentFileReader& input, std::span<const int32_t> numbers,
                           const CsvOut& out) {
    const int32_t records = static_cast<int32_t>(numbers.size());
    const int32_t rows = std::max(input.Header().NumSamples, 0);
    SampleTiles tiles(records, rows);
    if (!tiles.problem())
        return tiles.problem();
    Columns columns;
    if (FileResult read = ReadColumns(input, numbers, tiles, columns); !read)
        return read;
    out(CsvHeaderRow(numbers));
    if (records < 1)
        return {};
    // The membrane's potential as recorded, wherever the display's zero level sits.
    constexpr auto zero = static_cast<int64_t>(RecordedZeroCount);
    std::string line;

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
            if (FileResult read = tiles.Read(t, first, n, piece.data()); !read)
                return read;
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
                std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(i * width), width,
                            block.begin() + static_cast<std::ptrdiff_t>(
                                                i * count + static_cast<size_t>(t) * TileRecords));
        }
        for (int32_t i = 0; i < n; ++i) {
            line = SampleTime(first + i, columns.intervalMs);
            for (size_t r = 0; r < count; ++r)
                line.append(1, ',').append(
                    CsvValue(block[static_cast<size_t>(i) * count + r], zero, columns.scale[r]));
            line += '\n';
            out(line);
        }
    }
    return {};
}

FileResultOf<std::string> RecordsAsCsv(const Experiment& experiment,
                                       std::span<const int32_t> recordNumbers,
                                       std::string_view experimentName) {
    std::string text =
        CsvTitleRow(experimentName, Latin1ToUtf8(WorkHeaderOf(experiment).IdentLine));
    ExperimentFileReader reader = ExperimentFileReader::Over(experiment);
    const FileResult written =
        WriteRecordsCsv(reader, recordNumbers, [&text](std::string_view part) { text += part; });
    if (!written) {
        FileError failed = written.error();
        if (failed.record != 0)
            failed.reason = "record " + std::to_string(failed.record) + " could not be read";
        return Unexpected(std::move(failed));
    }
    return text;
}

std::vector<int32_t> ShownRecords(const TDisplayList& list) {
    std::vector<int32_t> shown;
    for (const int32_t n : list.RecordNum) {
        if (n <= 0)
            break;
        shown.push_back(n);
    }
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    return shown;
}

std::vector<int32_t> AllRecords(const Experiment& experiment) {
    std::vector<int32_t> all;
    for (int32_t n = 1; n <= experiment.NumRecords(); ++n)
        all.push_back(n);
    return all;
}

} // namespace tav
