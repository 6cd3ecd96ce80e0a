// Loading and saving experiment files: the questions and file dialogs here, the copying in
// files/experiment_file.

#include "main_window.h"
#include "text_numbers.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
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
    if (experiment_.WorkHeader().Unsaved && !RunModal([&] {
            return prompts_.askYesNo(this, "Un-saved records will be lost! Proceed?",
                                     Prompts::Kind::Warning);
        }))
        return;
    const QString chosen =
        ChooseFile(QStringLiteral("Load Experiment"), LoadFilter, ExperimentSuffix, false);
    if (!chosen.isEmpty())
        LoadExperimentFile(chosen);
}

void MainWindow::LoadExperimentFile(const QString& chosen) {
    // A file that cannot be loaded is refused before anything changes.
    const FileResult loaded = experiment_.Load(QFile::encodeName(chosen).toStdString());
    if (!loaded) {
        Check(loaded);
        return;
    }
    ShowLoadedExperiment(QString::fromStdString(view_.CaptionBase) + chosen);
}

void MainWindow::ShowLoadedExperiment(const QString& caption) {
    CursorMemo->setPlainText("\n");
    ScrollRecord->setMaximum(MaxInt(std::array{experiment_.NumRecords(), 1}, 1));
    ScrollRecord->setMinimum(1);
    ScrollRecord->setValue(1);
    setCaption(caption);
    RecordsChanged();
}

void MainWindow::mnSaveExperimentClick() {
    const QString chosen =
        ChooseFile(QStringLiteral("Save Experiment"), SaveFilter, ExperimentSuffix, true);
    // A failed save keeps the caption and Unsaved as they were: the records are in no file yet.
    // A log that could not be written beside them, or files not confirmed on disk, have been
    // told; the records are saved.
    if (!chosen.isEmpty()) {
        const FileResult saved = experiment_.Save(QFile::encodeName(chosen).toStdString());
        if (saved || FailedWith(saved, FileFailure::LogNotWritten) ||
            FailedWith(saved, FileFailure::NotConfirmed))
            setCaption(QString::fromStdString(view_.CaptionBase) + chosen);
    }
    (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
}

} // namespace tav
