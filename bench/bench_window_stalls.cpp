// How long the interface thread stalls while the window loads, saves and analyses a large
// experiment, offscreen, with the window's own 20 ms loop running. For each command a 10 ms timer
// on the interface thread records the longest wait between its ticks, from the command until
// its work has ended (the file loaded or saved, the analysis shown): how long the window could
// have kept a user waiting.
//
//   bench_window_stalls FILE.tav SCRATCH_FOLDER

#include "analysis_commands.h"
#include "dialogs/quantal_analysis_window.h"
#include "main_window.h"
#include "text/point_numbers.h"
#include "widgets/prompts.h"
#include "window_bench.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using tav::bench::Command;
using tav::bench::StallWatch;
using tav::gui::MainWindow;
using tav::gui::widgets::Prompts;

// The window with its loop running; every file dialog chooses `*chosen`, every question is
// answered Yes, and warnings are printed.
std::unique_ptr<MainWindow> MakeWindow(const QString* chosen) {
    MainWindow::Options options;
    options.prompts.askYesNo = [](QWidget*, const QString&, Prompts::Kind) { return true; };
    options.prompts.warn = [](QWidget*, const QString& text) {
        std::printf("  warning: %s\n", text.toUtf8().constData());
    };
    options.prompts.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
    options.prompts.chooseFile = [chosen](QWidget*, const QString&, const QString&, const QString&,
                                          bool, const QString&) { return *chosen; };
    auto window = std::make_unique<MainWindow>(std::move(options));
    window->show();
    QApplication::processEvents();
    return window;
}

// Runs `command` from the event loop, then the loop until `running` says its work has ended;
// prints the wall-clock time and the longest wait between the 10 ms timer's ticks.
void Measure(const char* what, const std::function<void()>& command,
             const std::function<bool()>& running) {
    QElapsedTimer clock;
    StallWatch stalls;
    QEventLoop loop; // as the program's own loop runs: waiting for events, not polling
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (!running())
            loop.quit();
    });
    clock.start();
    stalls.start();
    QTimer::singleShot(0, [&] {
        command();
        finished.start(5);
    });
    loop.exec();
    // The tick after the work: what the window does when it takes the result in.
    QEventLoop after;
    QTimer::singleShot(60, &after, &QEventLoop::quit);
    after.exec();
    std::printf("%s: %s s; longest wait between 10 ms ticks %lld ms\n", what,
                tav::PointFixed(clock.nsecsElapsed() * 1e-9, 2).c_str(), stalls.longestWaitMs());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window_stalls FILE.tav SCRATCH_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QTemporaryDir settings; // remembered options and folders of this run's own
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    QString chosen = QString::fromLocal8Bit(argv[1]);
    const QString saved = QString::fromLocal8Bit(argv[2]) + "/saved.tav";
    auto window = MakeWindow(&chosen);
    MainWindow& w = *window;
    const auto fileWork = [&w] { return w.fileWorkRunning(); };

    Measure(
        "load", [&] { Command(w, "Load Experiment...").trigger(); }, fileWork);
    std::printf("  %d records loaded\n", w.experiment().NumRecords());
    chosen = saved;
    Measure(
        "save", [&] { Command(w, "Save Experiment..").trigger(); }, fileWork);
    std::printf("  %s\n", w.experiment().Unsaved() ? "not saved" : "saved");
    auto& analysis = *w.findChild<tav::gui::AnalysisCommands*>();
    Measure(
        "analysis", [&] { Command(w, "Quantal Analysis...").trigger(); },
        [&] { return analysis.analysisWindow()->analysing(); });
    return 0;
}
