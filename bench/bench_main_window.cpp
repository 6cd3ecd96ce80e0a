// How long the window's own work takes, offscreen: one live tick of a sweep, a full redraw of
// 200 overlaid records on a 1000 x 700 display, and start-up to the first painted display.

#include "main_window.h"
#include "text/point_numbers.h"
#include "widgets/display_canvas.h"
#include "widgets/prompts.h"
#include "window_bench.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace {

using tav::bench::Command;
using tav::gui::MainWindow;
using tav::gui::widgets::DisplayCanvas;

// The window's control of type W named `name`, as a screen reader finds it.
template <class W> W& Control(MainWindow& window, const QString& name) {
    for (W* w : window.findChildren<W*>()) {
        if (w->accessibleName() == name)
            return *w;
        if constexpr (std::is_base_of_v<QAbstractButton, W>)
            if (QString(w->text()).remove('&') == name)
                return *w;
    }
    std::fprintf(stderr, "no control named %s\n", name.toUtf8().constData());
    std::exit(1);
}

DisplayCanvas& Display(MainWindow& window) {
    return *window.findChild<DisplayCanvas*>();
}

std::unique_ptr<MainWindow> MakeWindow() {
    MainWindow::Options options;
    options.startTimer = false;
    options.prompts.askYesNo = [](QWidget*, const QString&, tav::gui::widgets::Prompts::Kind) {
        return true;
    };
    options.prompts.warn = [](QWidget*, const QString&) {};
    options.prompts.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
    auto window = std::make_unique<MainWindow>(std::move(options));
    window->show();
    QApplication::processEvents();
    return window;
}

void RunUntilIdle(MainWindow& w) {
    for (int i = 0; i < 500 && w.experiment().loopState() != tav::LoopState::Idle; ++i)
        w.tick();
}

// One tick, then the events it posted (the display's paint among them), as the window's event
// loop handles them before its timer's next tick.
void TickAndPaint(MainWindow& w) {
    w.tick();
    QApplication::processEvents();
}

// One tick of a running sweep: 50 samples simulated and their segments drawn.
void BM_LiveTick(benchmark::State& state) {
    auto window = MakeWindow();
    RunUntilIdle(*window);
    Control<QAbstractButton>(*window, "Stimulate Nerve").setChecked(true);
    QAbstractButton& doSweep = Control<QAbstractButton>(*window, "Do Sweep");
    for (auto _ : state) {
        if (window->experiment().loopState() != tav::LoopState::Sweep) {
            state.PauseTiming();
            RunUntilIdle(*window);
            doSweep.click();
            window->tick(); // start of the sweep
            state.ResumeTiming();
        }
        window->tick();
    }
}
BENCHMARK(BM_LiveTick)->Unit(benchmark::kMicrosecond);

// The ticks of one sweep, each timed on its own (the others run untimed between them): the start
// of the sweep (0), its first slice, whose first sample erases the display (1), an ordinary slice
// in the middle of the sweep (2), the commit of the record (3) and the showing of the new record
// with its cursor lines (4); and the display's paint on the screen after the first sample (5),
// which composes what the tick drew. Between the ticks the window's events are handled and the
// display painted, as in the window's own event loop. A fresh sweep for every iteration, in the
// window's usual size and look, with the axes shown.
enum class SweepTick : int64_t { Start, FirstSample, OrdinarySlice, Commit, Show, Paint };

// Runs the window's sweep, untimed, up to the tick `which` is about; the display is painted after
// each tick, as the window's event loop paints it between the ticks of its timer.
void AdvanceTo(MainWindow& window, QAbstractButton& doSweep, SweepTick which) {
    for (int i = 0; i < 500 && window.experiment().loopState() != tav::LoopState::Idle; ++i)
        TickAndPaint(window);
    doSweep.click();
    QApplication::processEvents();
    if (which == SweepTick::Start)
        return;
    TickAndPaint(window); // the start of the sweep
    if (which == SweepTick::FirstSample)
        return;
    if (which == SweepTick::Paint) {
        window.tick(); // the first sample
        return;
    }
    auto state = [&window] { return window.experiment().loopState(); };
    if (which == SweepTick::OrdinarySlice) {
        for (int slice = 0; slice < 10 && state() == tav::LoopState::Sweep; ++slice)
            TickAndPaint(window);
        return;
    }
    while (state() == tav::LoopState::Sweep)
        TickAndPaint(window);
    if (which == SweepTick::Show && state() == tav::LoopState::CommitRecord)
        TickAndPaint(window);
}

void BM_SweepTick(benchmark::State& state) {
    auto window = MakeWindow();
    RunUntilIdle(*window);
    Control<QAbstractButton>(*window, "Stimulate Nerve").setChecked(true);
    QAbstractButton& doSweep = Control<QAbstractButton>(*window, "Do Sweep");
    const auto which = static_cast<SweepTick>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        AdvanceTo(*window, doSweep, which);
        state.ResumeTiming();
        if (which == SweepTick::Paint)
            Display(*window).repaint();
        else
            window->tick();
    }
}
BENCHMARK(BM_SweepTick)
    ->ArgName("tick")
    ->DenseRange(0, 5)
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// Erase and draw 200 listed records (199 aqua overlays and the selected one), in the usual look
// (argument 0) and in Large Display (1).
void BM_Redraw200Records(benchmark::State& state) {
    auto window = MakeWindow();
    QAction& largeDisplay = Command(*window, "Large Display");
    if (largeDisplay.isChecked() != (state.range(0) != 0))
        largeDisplay.trigger();
    // The window sized so that the display, which takes the room the panels leave, is 1000 x 700.
    DisplayCanvas& display = Display(*window);
    window->resize(window->size() + QSize(1000, 700) - display.size());
    QApplication::processEvents();
    if (display.size() != QSize(1000, 700))
        state.SkipWithError("the display could not be sized to 1000 x 700");
    Control<QAbstractButton>(*window, "Stimulate Muscle").setChecked(true);
    Control<QAbstractButton>(*window, "Display Auto Erase").setChecked(false);
    QAbstractButton& doSweep = Control<QAbstractButton>(*window, "Do Sweep");
    for (int n = 0; n < 200; ++n) {
        doSweep.click();
        RunUntilIdle(*window);
    }
    QScrollBar& record = Control<QScrollBar>(*window, "Record");
    for (int n = 1; n <= 200; ++n) {
        record.setValue(n);
        RunUntilIdle(*window);
    }
    for (auto _ : state) {
        window->experiment().RequestRedraw();
        window->tick();
    }
}
BENCHMARK(BM_Redraw200Records)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new window to its first painted display: construction, work file, first show and paint.
void BM_StartUpToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        auto window = MakeWindow();
        window->tick(); // the first LoopState::ShowRecord tick paints the display
        QApplication::processEvents();
        benchmark::DoNotOptimize(Display(*window).image().constBits());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Start-up also pays for the toolkit once per process; report it beside the benchmarks.
    const auto before = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    const auto toolkit =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before);
    // Remembered display options go to a folder of this run's own: neither the user's choice nor
    // an earlier run's Large Display decides which look is measured.
    const QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    std::fprintf(stderr, "toolkit start-up (QApplication): %s ms\n",
                 tav::PointFixed(toolkit.count(), 2).c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
