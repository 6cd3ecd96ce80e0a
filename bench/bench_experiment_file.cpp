// Does saving or loading a long experiment keep the student waiting? Save and load of a
// 2000-record experiment, each reported as a multiple of copying the same file with `cp`
// (counter "x_cp", measured in the same run). The goal is at most 3.

#include "files/experiment_file.h"
#include "files/new_experiment.h"
#include "files/work_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

// The process's environment, handed to posix_spawnp so that `cp` runs with it and is looked up on
// its PATH.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The record count the work file is built with; a load counts as failed unless it reports exactly
// this many.
constexpr int Records = 2000;

struct Experiment {
    tav::TFileHeader header;
    tav::TChannels channels{};
    tav::TAnalysisBlock block;
    std::vector<int16_t> samples = std::vector<int16_t>(tav::SampleBufferSize, 0);

    // Closes any work file already open first, so it can be called again (as each load in
    // BM_LoadExperiment does) without leaving the earlier file open; false if creating or writing
    // the header fails.
    bool StartFresh(const fs::path& folder) {
        tav::CloseWorkFile(header);
        if (!tav::CreateWorkFile(header, folder))
            return false;
        tav::ResetWorkHeader(header);
        tav::ResetChannels(channels, header);
        return tav::WriteFileHeader(header, channels, {});
    }
    ~Experiment() { tav::CloseWorkFile(header); }
};

// A work file of 2000 records and its saved copy, in a folder of their own, made once.
struct Setup {
    fs::path dir;
    fs::path saved;
    Experiment work;

    Setup() {
        std::string pattern = (fs::temp_directory_path() / "tavbenchXXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, which is why it gets the string's own
        // writable buffer.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        dir = pattern;
        saved = dir / "saved.tav";
        if (!work.StartFresh(dir))
            throw std::runtime_error("no work file");
        // Records are numbered from 1 and NumRecords is raised before each block is filled. Only
        // the first 1024 samples vary, as (i * n) % 4096 - 2048, so they stay within -2048..2047;
        // for record 3, sample 1000 gives 3000 - 2048 = 952.
        for (int n = 1; n <= Records; ++n) {
            ++work.header.NumRecords;
            tav::FillCommittedBlock(work.block, work.header, work.channels, n, 1e-5f, "bench");
            for (int i = 0; i < 1024; ++i)
                work.samples[static_cast<size_t>(i)] = static_cast<int16_t>((i * n) % 4096 - 2048);
            (void)tav::WriteRecord(work.header, work.block, n, work.samples, {});
        }
        (void)tav::WriteFileHeader(work.header, work.channels, {});
        // The saved copy is made once here and is what both `cp` and every load read.
        if (!tav::SaveExperiment(work.header, work.channels, work.block, work.samples, saved, {}))
            throw std::runtime_error("cannot save");
    }
    // The work file is closed before its folder is removed.
    ~Setup() {
        tav::CloseWorkFile(work.header);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Setup& Shared() {
    // Built by the first benchmark that calls for it, then shared by all of them until the program
    // exits.
    static Setup setup;
    return setup;
}

void Cp(const fs::path& from, const fs::path& to) {
    const std::string a = from.string(), b = to.string();
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    // Any of a failed spawn, a wait that returns another process, or a non-zero wait status (a
    // failing exit or a signal) throws.
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || status != 0)
        throw std::runtime_error("cp failed");
}

// Median seconds of one `cp` of the saved file, measured once per run.
double CpSeconds() {
    // Computed once per process: 31 timed copies, and nth_element puts the 16th smallest at index
    // 15, the median.
    static const double seconds = [] {
        Setup& s = Shared();
        std::vector<double> times;
        for (int i = 0; i < 31; ++i) {
            const auto start = Clock::now();
            Cp(s.saved, s.dir / "copy.tav");
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 15, times.end());
        return times[15];
    }();
    return seconds;
}

void ReportRatio(benchmark::State& state, Clock::duration total) {
    // The whole loop's time divided by the iterations, at least 1 so a run with none cannot divide
    // by zero; a 30 ms save beside a 10 ms copy gives x_cp = 3.
    const double perIteration =
        std::chrono::duration<double>(total).count() /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["x_cp"] = perIteration / CpSeconds();
    state.counters["cp_ms"] = CpSeconds() * 1e3;
}

void BM_CopyWithCp(benchmark::State& state) {
    Setup& s = Shared();
    const auto start = Clock::now();
    for (auto _ : state)
        Cp(s.saved, s.dir / "copy.tav");
    ReportRatio(state, Clock::now() - start);
}

void BM_SaveExperiment(benchmark::State& state) {
    Setup& s = Shared();
    Experiment& w = s.work;
    const auto start = Clock::now();
    for (auto _ : state) {
        // Each iteration overwrites the same out.tav; a failure marks the run as an error.
        if (!tav::SaveExperiment(w.header, w.channels, w.block, w.samples, s.dir / "out.tav", {}))
            state.SkipWithError("save failed");
    }
    ReportRatio(state, Clock::now() - start);
}

void BM_LoadExperiment(benchmark::State& state) {
    Setup& s = Shared();
    Experiment target;
    const auto start = Clock::now();
    for (auto _ : state) {
        const tav::FileResultOf<int32_t> r =
            tav::LoadExperiment(s.saved, target.header, target.channels, target.block,
                                target.samples, {}, [&] { return target.StartFresh(s.dir); });
        if (!r || *r != Records)
            state.SkipWithError("load failed");
    }
    ReportRatio(state, Clock::now() - start);
}

} // namespace

// Wall-clock time, since the copy's work is done in a child process.
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();
