// How fast the membrane integration step and a whole sweep run, against the floor set by the
// exponentials a step cannot avoid. See README.md for what each benchmark decides.

#include "files/data_file.h"
#include "model/membrane_step.h"
#include "model/sweep.h"
#include "plain_membrane_step.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace tav;

namespace {

constexpr int SweepSteps = 21 * SamplesPerSlice; // what the window computes per 1024-sample sweep

enum Scenario : int64_t { NormalNerve = 0, FiftyQuanta = 1 };

const char* ScenarioName(int64_t s) {
    return s == NormalNerve ? "normal" : "50_quanta";
}

// A model at the start of a sweep's steps: set-up done, no sample computed. The 50-quanta
// scenario replaces the drawn spontaneous quanta by 50 spread evenly over the sweep.
struct SweepStart {
    TModelParameters model;
    RandomGenerator rng;
    StimMode mode = StimMode::Nerve;
    float adcScale = SweepADCScale();

    explicit SweepStart(int64_t scenario) {
        SetModelDefaults(model);
        TFileHeader header;
        header.NumSamples = 1024;
        header.NumChannels = 1;
        const StimulusSettings stim{mode, " 5 nA", " 2 ms"};
        std::vector<int16_t> buffer(SampleBufferSize);
        // A few sweeps first, so the state is that of a running experiment, not of start-up.
        for (int i = 0; i < 3; ++i)
            SimulateWholeSweep(model, rng, stim, header, buffer);
        model.SampleIndex = 0;
        SweepSetup(model, rng, stim, header);
        if (scenario == FiftyQuanta) {
            model.MiniLast = 49;
            for (int i = 0; i <= model.MiniLast; ++i) {
                model.MiniTime[static_cast<size_t>(i)] = static_cast<float>(i) * 1e-5f * 1024 / 50;
                model.MiniAmp[static_cast<size_t>(i)] = model.GQuantum;
            }
        }
    }
};

// The arguments of every exponential the steps of one sweep evaluate, in order, found by
// replaying the sweep one step at a time and applying the step's own conditions.
struct ExpArgs {
    std::vector<double> args;
    std::vector<int> perStep; // how many of `args` each step evaluates
};

ExpArgs ExpArguments(const SweepStart& start) {
    TModelParameters m = start.model;
    RandomGenerator rng = start.rng;
    std::vector<int16_t> buffer(SampleBufferSize);
    ExpArgs out;
    std::vector<double>& args = out.args;
    for (int s = 0; s < SweepSteps; ++s) {
        const size_t before = args.size();
        const double v = m.Vm;
        const double t = m.T;
        const double x = -v - 0.05;
        if (std::fabs(x) > 1e-4)
            args.push_back(100.0 * x);
        args.push_back(-(v + 0.06) * (1.0 / 0.018));
        args.push_back(-(v + 0.06) * 50.0);
        args.push_back((-v - 0.03) * 100.0);
        args.push_back((-v - 0.06) * 12.5);
        if (m.SUX.Conc != 0 || m.SuxChannel.m != 0)
            args.push_back(-0.1 * (v - 20.0));
        if (start.mode == StimMode::Nerve && t >= m.StimDelay) {
            const double tau = t - m.StimDelay;
            args.push_back(-tau / m.TauRise);
            args.push_back(-tau / m.TauDecay);
        }
        for (int i = 0; i <= m.MiniLast; ++i) {
            const double tau = t - m.MiniTime[static_cast<size_t>(i)];
            if (tau >= 0) {
                args.push_back(-tau / m.TauRise);
                args.push_back(-tau / m.TauDecay);
            }
        }
        out.perStep.push_back(static_cast<int>(args.size() - before));
        // A buffer that ends two samples on lets the slice run exactly one step.
        const std::span<int16_t> one(buffer.data(), static_cast<size_t>(m.SampleIndex) + 2);
        SimulateSlice(m, rng, start.mode, start.adcScale, one);
    }
    return out;
}

// `arg` made to wait for `previous` without changing its value: the bits of `previous` are
// masked to nothing by a zero the compiler cannot see through, then or-ed in.
inline double Chained(double arg, double previous, double opaqueZero) {
#if defined(__SSE2__)
    const __m128d masked = _mm_and_pd(_mm_set_sd(previous), _mm_set_sd(opaqueZero));
    return _mm_cvtsd_f64(_mm_or_pd(_mm_set_sd(arg), masked));
#else
    return arg + previous * opaqueZero;
#endif
}

double OpaqueZero() {
    volatile double zero = 0.0;
    return zero;
}

void SetPerStep(benchmark::State& state) {
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * SweepSteps * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: only the exponentials of one sweep's steps, every one waiting for the one before,
// so none can overlap another.
void BM_ExpFloor(benchmark::State& state) {
    const SweepStart start(state.range(0));
    const std::vector<double> args = ExpArguments(start).args;
    const double zero = OpaqueZero();
    double chain = 0;
    for (auto _ : state) {
        for (double a : args)
            chain = std::exp(Chained(a, chain, zero));
        benchmark::DoNotOptimize(chain);
    }
    state.SetLabel(ScenarioName(state.range(0)));
    state.counters["exp_per_step"] = static_cast<double>(args.size()) / SweepSteps;
    SetPerStep(state);
}
BENCHMARK(BM_ExpFloor)->Arg(NormalNerve)->Arg(FiftyQuanta);

// A lower floor: the same exponentials, each step's waiting for the step before (as a step
// waits for the potential of the one before) but free to overlap one another within a step, as
// the step's own exponentials can.
void BM_ExpFloorOverlapped(benchmark::State& state) {
    const SweepStart start(state.range(0));
    const ExpArgs e = ExpArguments(start);
    const double zero = OpaqueZero();
    double link = 0;
    double sum = 0;
    for (auto _ : state) {
        const double* a = e.args.data();
        for (int count : e.perStep) {
            double next = link;
            for (int k = 0; k < count; ++k) {
                const double r = std::exp(Chained(a[k], link, zero));
                sum += r;
                if (k == 0)
                    next = r;
            }
            a += count;
            link = next;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(link);
    }
    state.SetLabel(ScenarioName(state.range(0)));
    state.counters["exp_per_step"] = static_cast<double>(e.args.size()) / SweepSteps;
    SetPerStep(state);
}

BENCHMARK(BM_ExpFloorOverlapped)->Arg(NormalNerve)->Arg(FiftyQuanta);

// The 1050 steps of a sweep, in slices as the window runs them, without the set-up, through
// `Slice`: the program's step, or the plain, unoptimised step that the tests hold it to (what the
// program's step has gained, measured under the same conditions).
template <auto Slice> void RunSlices(benchmark::State& state) {
    const SweepStart start(state.range(0));
    TModelParameters m;
    RandomGenerator rng;
    std::vector<int16_t> buffer(SampleBufferSize, EmptySample);
    for (auto _ : state) {
        m = start.model;
        rng = start.rng;
        for (int slice = 0; slice < SweepSteps / SamplesPerSlice; ++slice)
            Slice(m, rng, start.mode, start.adcScale, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(ScenarioName(state.range(0)));
    SetPerStep(state);
}

void BM_MembraneStep(benchmark::State& state) {
    RunSlices<&SimulateSlice>(state);
}
BENCHMARK(BM_MembraneStep)->Arg(NormalNerve)->Arg(FiftyQuanta);

void BM_MembraneStepPlain(benchmark::State& state) {
    RunSlices<&plain::SimulateSlice>(state);
}
BENCHMARK(BM_MembraneStepPlain)->Arg(NormalNerve)->Arg(FiftyQuanta);

// One whole sweep as "Do Sweep" computes it: set-up with its random draws, then 21 slices.
void BM_Sweep(benchmark::State& state) {
    TModelParameters m;
    SetModelDefaults(m);
    RandomGenerator rng;
    TFileHeader header;
    header.NumSamples = 1024;
    header.NumChannels = 1;
    const StimulusSettings stim{static_cast<StimMode>(state.range(0)), " 5 nA", " 2 ms"};
    std::vector<int16_t> buffer(SampleBufferSize);
    for (auto _ : state) {
        SimulateWholeSweep(m, rng, stim, header, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(stim.mode == StimMode::None    ? "no_stimulus"
                   : stim.mode == StimMode::Nerve ? "nerve"
                                                  : "muscle");
    state.counters["us_per_sweep"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sweep)
    ->Arg(static_cast<int64_t>(StimMode::None))
    ->Arg(static_cast<int64_t>(StimMode::Nerve))
    ->Arg(static_cast<int64_t>(StimMode::Muscle));

} // namespace
