// Arbitrary bytes as an experiment file that is loaded and then analysed: the header read, every
// record it admits read one at a time with its stored interval and calibration, and the quantal
// analysis of them (with and without the correction). Besides memory errors and undefined
// behaviour it stops on records counted twice or lost.

#include "analysis/quantal_analysis.h"
#include "analysis/stored_records.h"
#include "files/data_file.h"
#include "fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_analysis", what);
}

void Analyse(const tav::TFileHeader& header, const tav::TChannels& channels, bool correct) {
    tav::StoredTraceSource source(header, channels, {1, header.NumRecords});
    tav::QuantalSettings settings;
    settings.correctNonLinearSummation = correct;
    settings.reversalMv = -10;
    int64_t steps = 0;
    const tav::QuantalAnalysis a =
        tav::AnalyseTraces(source, settings, [&steps](int64_t done, int64_t total) {
            Check(done >= 0 && done < total, "progress within its total");
            ++steps;
            return true;
        });
    Check(!a.cancelled, "not cancelled");
    const auto measured = static_cast<int64_t>(a.records.size());
    Check(measured + a.refused <= source.size(), "no record counted twice");
    if (a.unreadRecord == 0)
        Check(measured + a.refused == source.size(), "every record measured or refused");
    Check(a.refused == 0 || !a.notes.empty(), "refused records are named in a note");
    for (size_t i = 1; i < a.records.size(); ++i)
        Check(a.records[i].record > a.records[i - 1].record, "records in order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    std::FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
    if (file == nullptr)
        return 0;
    tav::TFileHeader header{};
    header.FileName = "fuzz.tav";
    header.FileHandle = file;
    tav::TChannels channels{};
    if (tav::ReadFileHeader(header, channels, {})) {
        Analyse(header, channels, false);
        Analyse(header, channels, true);
    }
    std::fclose(file);
    return 0;
}
