#include "file_commands.h"

#include "experiment/scenario.h"
#include "modal_runner.h"
#include "work_file_recovery.h"

#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace tav::gui {

using widgets::Prompts;

namespace {

// Experiment files end in ".tav"; the load dialog also lists ".TAV", as a file system that
// ignores case would.
const QString LoadFilter = QStringLiteral("TAV (*.tav *.TAV)");
const QString SaveFilter = QStringLiteral("TAV (*.tav)");
const QString ExperimentSuffix = QStringLiteral("tav");
const QString ScenarioFilter = QStringLiteral("Scenarios (*.tavs *.TAVS);;All files (*)");
const QString ScenarioSuffix = QStringLiteral("tavs");

} // namespace

FileCommands::FileCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal) {}

void FileCommands::addExperimentCommandsTo(QMenu& menu) {
    menu.addAction("&New Experiment", this, &FileCommands::newExperiment)
        ->setShortcut(QKeySequence::New);
    menu.addAction("&Load Experiment...", this, &FileCommands::loadExperiment)
        ->setShortcut(QKeySequence::Open);
    menu.addAction("Open S&cenario...", this, &FileCommands::openScenario);
    menu.addAction("&Save Experiment..", this, &FileCommands::saveExperiment)
        ->setShortcut(QKeySequence::Save);
}

void FileCommands::addExitTo(QMenu& menu) {
    menu.addAction("E&xit", this, &FileCommands::exit)->setShortcut(QKeySequence::Quit);
}

bool FileCommands::mayLoseUnsaved() {
    return !experiment_.WorkHeader().Unsaved ||
           modal_.ask("Un-saved records will be lost! Proceed?", Prompts::Kind::Warning);
}

void FileCommands::check(const FileResult& result) {
    // Other failures have been shown by the warning sink; the program carries on.
    if (FailedWith(result, FileFailure::WorkFileNotCreated))
        emit workFileLost();
}

void FileCommands::newExperiment() {
    if (!mayLoseUnsaved())
        return;
    const FileResult made = experiment_.NewExperiment();
    if (FailedWith(made, FileFailure::WorkFileNotCreated)) {
        emit workFileLost();
        return;
    }
    (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
    emit experimentReplaced();
}

void FileCommands::loadExperiment() {
    if (!mayLoseUnsaved())
        return;
    const QString chosen =
        modal_.chooseFile(QStringLiteral("Load Experiment"), LoadFilter, ExperimentSuffix, false);
    if (!chosen.isEmpty())
        loadExperimentFile(chosen);
}

void FileCommands::loadExperimentFile(const QString& path) {
    // A file that cannot be loaded is refused before anything changes.
    const FileResult loaded = experiment_.Load(QFile::encodeName(path).toStdString());
    if (!loaded) {
        check(loaded);
        return;
    }
    emit experimentReplaced();
}

void FileCommands::saveExperiment() {
    const QString chosen =
        modal_.chooseFile(QStringLiteral("Save Experiment"), SaveFilter, ExperimentSuffix, true);
    // A failed save keeps the experiment file as it was: the records are in no file yet. A log
    // that could not be written beside them, or files not confirmed on disk, have been told; the
    // records are saved.
    if (!chosen.isEmpty())
        (void)experiment_.Save(QFile::encodeName(chosen).toStdString());
    (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
}

void FileCommands::openScenario() {
    if (!mayLoseUnsaved())
        return;
    const QString chosen =
        modal_.chooseFile(QStringLiteral("Open Scenario"), ScenarioFilter, ScenarioSuffix, false);
    if (!chosen.isEmpty())
        openScenarioFile(chosen);
}

void FileCommands::openScenarioFile(const QString& path) {
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    const ScenarioRead read = ReadScenarioFile(file);
    if (!read.ok()) {
        modal_.warn("The scenario could not be opened: " +
                    QString::fromStdString(DescribeScenarioError(file, read.error)) + ".");
        return;
    }
    // A scenario that draws from a seed and has none (a teacher trying it out) gets a fresh one.
    SessionStart start = StartSession(read.scenario, std::nullopt, std::nullopt);
    if (!start.problem.empty())
        start = StartSession(read.scenario, std::nullopt, FreshSeed());
    const FileResult made = experiment_.StartScenario(std::move(start.session));
    if (FailedWith(made, FileFailure::WorkFileNotCreated)) {
        emit workFileLost();
        return;
    }
    (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
    emit experimentReplaced();
}

void FileCommands::exit() {
    window_->close(); // the window asks first (confirmExit)
}

bool FileCommands::confirmExit() {
    const bool unsaved = experiment_.WorkHeader().Unsaved;
    return modal_.ask(unsaved ? "Un-saved records will be lost! Exit Program?" : "Exit Program?",
                      unsaved ? Prompts::Kind::Warning : Prompts::Kind::Confirmation);
}

void FileCommands::offerLeftOverWorkFiles(const std::filesystem::path& directory) {
    const bool opened = OfferLeftOverWorkFiles(experiment_, modal_, directory,
                                               [this](const FileResult& r) { check(r); });
    if (opened)
        emit experimentReplaced();
}

} // namespace tav::gui
