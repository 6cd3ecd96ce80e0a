// Loading and saving experiment files: the questions and file dialogs here, the copying in
// files/experiment_file.

#include "files/experiment_file.h"
#include "main_window.h"
#include "text_numbers.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>

#include <array>

namespace tav {

namespace {

// Experiment files end in ".tav"; the load dialog also lists ".TAV", as a file system that
// ignores case would.
const QString LoadFilter = QStringLiteral("TAV (*.tav *.TAV)");
const QString SaveFilter = QStringLiteral("TAV (*.tav)");
const QString ExperimentSuffix = QStringLiteral("tav");

} // namespace

void MainWindow::mnLoadExperimentClick() {
    ProgramState& s = state_;
    if (s.WorkHeader.Unsaved && !RunModal([&] {
            return prompts_.askYesNo(this, "Un-saved records will be lost! Proceed?",
                                     Prompts::Kind::Warning);
        }))
        return;
    QString chosen;
    RunModal([&] {
        chosen = prompts_.chooseFile(this, QStringLiteral("Load Experiment"), LoadFilter,
                                     ExperimentSuffix, false);
        return 0;
    });
    if (chosen.isEmpty())
        return;

    // A file that cannot be loaded is refused before NewExperiment, leaving the experiment alone.
    const LoadResult loaded =
        LoadExperiment(QFile::encodeName(chosen).toStdString(), s.WorkHeader, s.Channels,
                       s.AnalysisBlock, s.SampleBuffer, warningSink(), [this] {
                           NewExperiment();
                           return startedUp_;
                       });
    if (!loaded.loaded)
        return;

    ScrollRecord->setMaximum(MaxInt(std::array{s.WorkHeader.NumRecords, 1}, 1));
    ScrollRecord->setMinimum(1);
    ScrollRecord->setValue(1);
    setCaption(QString::fromStdString(s.CaptionBase) + chosen);
    s.LoopState = lsShowRecord;
    ZoomOut1->trigger();
    s.WorkHeader.Unsaved = false;
}

void MainWindow::mnSaveExperimentClick() {
    ProgramState& s = state_;
    QString chosen;
    RunModal([&] {
        chosen = prompts_.chooseFile(this, QStringLiteral("Save Experiment"), SaveFilter,
                                     ExperimentSuffix, true);
        return 0;
    });
    // A failed save keeps the caption and Unsaved as they were: the records are in no file yet.
    if (!chosen.isEmpty() &&
        SaveExperiment(s.WorkHeader, s.Channels, s.AnalysisBlock, s.SampleBuffer,
                       QFile::encodeName(chosen).toStdString(), warningSink())) {
        setCaption(QString::fromStdString(s.CaptionBase) + chosen);
        s.WorkHeader.Unsaved = false;
    }
    s.LoopState = lsShowRecord;
}

} // namespace tav
