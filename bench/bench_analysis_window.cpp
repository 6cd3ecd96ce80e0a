// The quantal analysis of one experiment file three ways, wall-clock: as tavsim --analyse does it
// (the records read one at a time and measured on the calling thread), and twice in the analysis
// window, offscreen, from Analyse until the result is shown (the first time, and again as after a
// changed setting). While the window analyses, a 10 ms timer on the interface thread records the
// longest wait between its ticks: how long the window could have kept a user waiting.
//
//   bench_analysis_window FILE.tav [tavsim|window]
//
// With "tavsim" or "window" only that part runs, so that /usr/bin/time -v gives its peak memory.

#include "analysis/records_layout.h"
#include "analysis/stored_records.h"
#include "dialogs/quantal_analysis_window.h"
#include "files/data_file.h"
#include "files/file_ptr.h"
#include "text/point_numbers.h"
#include "widgets/prompts.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::widgets;
using namespace tav::gui::dialogs;

namespace {

struct OpenFile {
    FilePtr handle;
    TFileHeader header;
    TChannels channels{};
    RecordsSource records; // as the window analyses it, through a handle of its own
};

OpenFile Open(const char* path) {
    OpenFile f{FilePtr(std::fopen(path, "rb")), {}, {}, {}};
    f.header.FileName = path;
    f.header.FileHandle = f.handle.get();
    if (f.handle == nullptr || !ReadFileHeader(f.header, f.channels, {})) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    auto layout = std::make_shared<RecordsSource::Layout>();
    layout->path = path;
    layout->header = f.header;
    layout->header.FileHandle = nullptr;
    layout->channels = f.channels;
    f.records = RecordsSource(std::move(layout));
    return f;
}

double TavsimSeconds(const OpenFile& f) {
    QElapsedTimer clock;
    clock.start();
    StoredTraceSource source(f.header, f.channels, {1, f.header.NumRecords});
    const QuantalAnalysis a = AnalyseTraces(source, {});
    const double seconds = clock.nsecsElapsed() * 1e-9;
    std::printf("tavsim's analysis: %zu records in %s s\n", a.records.size(),
                PointFixed(seconds, 2).c_str());
    return seconds;
}

// Analyse in the window until its result shows; the seconds it took.
double WindowSeconds(QuantalAnalysisWindow& window, const char* what) {
    QElapsedTimer clock;
    tav::bench::StallWatch stalls;
    clock.start();
    window.analyse();
    stalls.start();
    QEventLoop loop; // as the program's own loop runs: waiting for events, not polling
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (!window.analysing())
            loop.quit();
    });
    finished.start(20);
    loop.exec();
    const double seconds = clock.nsecsElapsed() * 1e-9;
    std::printf("window, %s: %zu records in %s s; longest wait between 10 ms ticks %lld ms\n", what,
                window.analysis().records.size(), PointFixed(seconds, 2).c_str(),
                stalls.longestWaitMs());
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->accessibleName() == "Analysis status")
            std::printf("  %s\n", label->text().toUtf8().constData());
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_analysis_window FILE.tav [tavsim|window]\n");
        return 2;
    }
    const std::string only = argc > 2 ? argv[2] : "";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const OpenFile f = Open(argv[1]);
    double tavsim = 0;
    if (only != "window")
        tavsim = TavsimSeconds(f);
    if (only == "tavsim")
        return 0;
    Prompts prompts;
    QuantalAnalysisWindow::Source source;
    source.recordCount = [&f] { return f.header.NumRecords; };
    source.records = [&f] { return f.records; };
    QuantalAnalysisWindow window(nullptr, source, prompts);
    window.show();
    const double first = WindowSeconds(window, "first analysis");
    const double again = WindowSeconds(window, "analysed again");
    if (tavsim > 0)
        std::printf("window / tavsim: %s and %s\n", PointFixed(first / tavsim, 2).c_str(),
                    PointFixed(again / tavsim, 2).c_str());
    return 0;
}
