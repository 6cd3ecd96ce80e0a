#include "records_csv.h"

#include "csv_text.h"

#include <algorithm>

namespace tav {

namespace {

// One record's channel 0 as the CSV needs it: its counts and the scale its read gave.
struct Column {
    std::vector<int16_t> counts;
    float scale = 0;
};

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
    const size_t first = comments.find_first_not_of(' ');
    comments = first == std::string_view::npos
                   ? std::string_view()
                   : comments.substr(first, comments.find_last_not_of(' ') - first + 1);
    if (!comments.empty())
        title.append("; comments: ").append(comments);
    return CsvField(title) + '\n';
}

CsvText RecordsAsCsv(Experiment& experiment, std::span<const int32_t> recordNumbers,
                     std::string_view experimentName) {
    const int32_t rows = experiment.WorkHeader().NumSamples;
    std::vector<Column> columns;
    columns.reserve(recordNumbers.size());
    double intervalMs = 0;
    std::string problem;
    for (const int32_t n : recordNumbers) {
        if (n < 1 || n > experiment.NumRecords() || !experiment.ReadRecordAt(n)) {
            problem = "record " + std::to_string(n) + " could not be read";
            break;
        }
        if (columns.empty())
            intervalMs = static_cast<double>(experiment.AnalysisBlock().dt) * 1000;
        Column column;
        column.scale = experiment.Channels()[0].ADCScale;
        column.counts.resize(static_cast<size_t>(std::max(rows, 0)));
        const auto samples = experiment.SampleBuffer();
        for (int32_t i = 0; i < rows; ++i) {
            const size_t at = SamplePosition(experiment.WorkHeader(), experiment.Channels(), 0, i);
            column.counts[static_cast<size_t>(i)] = at < samples.size() ? samples[at] : int16_t{0};
        }
        columns.push_back(std::move(column));
    }
    if (const int32_t selected = experiment.DisplayList().Current; selected > 0)
        (void)experiment.ReadRecordAt(selected); // the display's record back in the buffer
    if (!problem.empty())
        return {{}, problem};

    const int64_t zero = experiment.Channels()[0].ADCZero;
    std::string text = CsvTitleRow(experimentName, Latin1ToUtf8(experiment.WorkHeader().IdentLine));
    text += CsvHeaderRow(recordNumbers);
    if (columns.empty())
        return {text, {}};
    for (int32_t i = 0; i < rows; ++i) {
        text += SampleTime(i, intervalMs);
        for (const Column& column : columns)
            text.append(1, ',').append(
                CsvValue(column.counts[static_cast<size_t>(i)], zero, column.scale));
        text += '\n';
    }
    return {text, {}};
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
