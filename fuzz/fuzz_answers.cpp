// Arbitrary bytes as a CSV of students' answers, marked against a fixed key whose names hold
// formulas and a decomposed letter. Besides memory errors and undefined behaviour it stops when a
// cell read from the answers does not read back the same once written as a CSV field, when the
// verdicts hold a control character or a character that reorders text, when a verdict line does
// not read as its eight cells, or when a cell of it would start a formula in a spreadsheet.

#include "classroom/csv_rows.h"
#include "classroom/marking.h"
#include "text/csv_text.h"
#include "text/unsafe_characters.h"

#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_answers", what);
}

constexpr std::string_view Key = "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content\n"
                                 "Ann,1,dap,-82.00,2.000,40.00\n"
                                 "'=SUM(1),2,,-86.50,1.500,8.00\n"
                                 "\"'-2+3, x\",3,tub,-70.25,0.500,1.25\n"
                                 "Zoe\xCC\x88,4,,-90.00,1.000,12.00\n";

// A scratch folder for the key and the answers, made once and left for the system to clear.
const std::string& ScratchFolder() {
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz_answers.XXXXXX";
        if (::mkdtemp(name) == nullptr)
            std::abort();
        std::ofstream(std::string(name) + "/key.csv", std::ios::binary) << Key;
        return std::string(name);
    }();
    return folder;
}

void CheckCellsRoundTrip(std::string_view text) {
    const tav::FileResultOf<std::vector<tav::CsvRow>> read = tav::ReadCsvRows(text, "answers");
    if (!read)
        return;
    for (const tav::CsvRow& row : *read) {
        std::string line;
        for (size_t i = 0; i < row.fields.size(); ++i)
            line += (i == 0 ? "" : ",") + tav::CsvField(row.fields[i]);
        const tav::FileResultOf<std::vector<tav::CsvRow>> again = tav::ReadCsvRows(line, "written");
        Check(again.has_value(), "a written row reads");
        Check(again->size() == 1 ||
                  (again->empty() && line.find_first_not_of(" \t") == std::string::npos),
              "a written row reads as one row");
        if (!again->empty())
            Check((*again)[0].fields == row.fields, "cells read back as written");
    }
}

std::string Marked(std::string_view answers) {
    const std::string& folder = ScratchFolder();
    std::ofstream(folder + "/answers.csv", std::ios::binary | std::ios::trunc) << answers;
    const tav::FileResultOf<tav::Marking> marked = tav::MarkAnswers(
        folder + "/key.csv", folder + "/answers.csv", {},
        [](const std::string& warning) { Check(!warning.empty(), "a warning says something"); });
    return marked ? tav::VerdictsCsv(*marked) : std::string();
}

void CheckVerdicts(const std::string& out) {
    if (out.empty())
        return;
    std::string withoutLines = out;
    std::erase(withoutLines, '\n');
    Check(!tav::text::FirstUnsafeCharacter(withoutLines) &&
              withoutLines.find('\t') == std::string::npos,
          "the verdicts hold no control character");
    const tav::FileResultOf<std::vector<tav::CsvRow>> rows = tav::ReadCsvRows(out, "verdicts");
    Check(rows.has_value(), "the verdicts read as CSV");
    for (const tav::CsvRow& row : *rows)
        Check(row.fields.size() == 8, "a verdict line reads as eight cells");
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        Check(end != std::string::npos, "every verdict line ends");
        for (const std::string& cell :
             tav::CsvCells(std::string_view(out).substr(start, end - start)))
            Check(tav::IsCsvNumber(cell) || cell.empty() ||
                      std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos,
                  "no cell starts a formula");
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckCellsRoundTrip(text);
    CheckVerdicts(Marked(text));
    return 0;
}
