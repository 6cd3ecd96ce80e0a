/*
 * Runs the File menu's experiment commands: each command that would change the records first
 * checks RefusedWhileRecordsHeld, and New, Load and Open Scenario also ask before unsaved records
 * are dropped. Save and load hand the experiment's RecordsCopy to a FileJob thread and show a
 * non-modal progress dialog. A 50 ms timer polls showFileWorkProgress, which calls finishFileWork
 * once the job reports it has ended. finishFileWork waits for the thread, completes the save or
 * load on the window's thread, drops the job and the dialog, and emits signals. A work file that
 * cannot be created is reported through workFileLost.
 */
#include "file_commands.h"

#include "classroom/scenario.h"
#include "file_job.h"
#include "held_records.h"
#include "modal_runner.h"
#include "work_file_recovery.h"

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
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

constexpr int PollMs = 50;           // how often the window asks a running copy how far it is
constexpr int ProgressShownMs = 300; // a copy shorter than this shows no progress dialog

// Turns a path's bytes back into a display string with decodeName, the inverse of the encodeName
// used when a chosen name becomes a path.
QString Shown(const std::filesystem::path& file) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(file)));
}

} // namespace

// The timer is parented to this object and only created here; startFileWork starts it and
// finishFileWork stops it.
FileCommands::FileCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal),
      poll_(new QTimer(this)) {
    poll_->setInterval(PollMs);
    connect(poll_, &QTimer::timeout, this, &FileCommands::showFileWorkProgress);
}

FileCommands::~FileCommands() {
    // A copy still running when this object is destroyed is waited for and its save or load is
    // completed, so the experiment does not stay held by it.
    finishFileWork();
}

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
    // True at once when nothing is unsaved; otherwise the user's answer to the warning.
    return !experiment_.Unsaved() ||
           modal_.ask("Un-saved records will be lost! Proceed?", Prompts::Kind::Warning);
}

void FileCommands::check(const FileResult& result) {
    // Other failures have been shown by the warning sink; the program carries on.
    if (FailedWith(result, FileFailure::WorkFileNotCreated))
        emit workFileLost();
}

void FileCommands::newExperiment() {
    // The refusal is checked first, so the user is not asked about unsaved records for a command
    // that would be refused anyway.
    if (RefusedWhileRecordsHeld(experiment_, modal_) || !mayLoseUnsaved())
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
    if (RefusedWhileRecordsHeld(experiment_, modal_) || !mayLoseUnsaved())
        return;
    const QString chosen =
        modal_.chooseFile(QStringLiteral("Load Experiment"), LoadFilter, ExperimentSuffix, false);
    if (!chosen.isEmpty())
        loadExperimentFile(chosen);
}

// Asks nothing about unsaved records; loadExperiment asks before it calls this.
void FileCommands::loadExperimentFile(const QString& path) {
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
    // A file that cannot be loaded is refused before anything changes.
    FileResultOf<RecordsCopy> copy = experiment_.BeginLoad(QFile::encodeName(path).toStdString());
    if (!copy) {
        // The error is wrapped as a FileResult so that check can emit workFileLost for
        // WorkFileNotCreated; other failures were already shown.
        check(Unexpected(std::move(copy.error())));
        return;
    }
    // The message names the file that the copy reports.
    const QString what = "Loading " + Shown(copy->file()) + "...";
    startFileWork(std::move(*copy), what);
}

void FileCommands::saveExperiment() {
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
    const QString chosen =
        modal_.chooseFile(QStringLiteral("Save Experiment"), SaveFilter, ExperimentSuffix, true);
    (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
    if (chosen.isEmpty())
        return;
    const std::filesystem::path path = QFile::encodeName(chosen).toStdString();
    // BeginSave returns the copy directly; whether the save worked is only known at FinishSave.
    startFileWork(experiment_.BeginSave(path), "Saving the experiment to " + Shown(path) + "...");
}

void FileCommands::startFileWork(RecordsCopy copy, const QString& what) {
    const bool saving = copy.kind() == RecordsCopy::Kind::Save;
    job_ = std::make_unique<FileJob>(std::move(copy));
    // The range 0 to 1000 matches FileJob::permille. A null button text gives no Cancel button, so
    // only a save can be cancelled, matching FileJob::cancel.
    progress_ =
        new QProgressDialog(what, saving ? QStringLiteral("Cancel") : QString(), 0, 1000, window_);
    progress_->setWindowTitle(saving ? "Save Experiment" : "Load Experiment");
    progress_->setAccessibleName(saving ? "Save progress" : "Load progress");
    progress_->setWindowModality(Qt::NonModal); // the window stays in use
    // With autoClose and autoReset off, reaching 1000 neither hides nor resets the dialog;
    // finishFileWork deletes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // Together with setValue(0), the dialog appears only if the copy is still running after 300
    // ms.
    progress_->setMinimumDuration(ProgressShownMs);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        // The check keeps a cancel that arrives after the job has been dropped from doing
        // anything.
        if (job_ != nullptr)
            job_->cancel();
    });
    poll_->start();
}

void FileCommands::showFileWorkProgress() {
    // A timer tick after the job has been finished does nothing.
    if (job_ == nullptr)
        return;
    if (job_->finished())
        finishFileWork();
    else
        progress_->setValue(job_->permille());
}

// Called by the timer, the destructor or the window; with no job it returns, so a second call does
// nothing.
void FileCommands::finishFileWork() {
    if (job_ == nullptr)
        return;
    poll_->stop();
    // Joining first means FinishSave or FinishLoad run on this thread with the worker gone.
    RecordsCopy& copy = job_->copy(); // waits for the thread
    const bool saving = copy.kind() == RecordsCopy::Kind::Save;
    // A failed save keeps the experiment file as it was: the records are in no file yet. A log
    // that could not be written beside them, or files not confirmed on disk, have been told; the
    // records are saved.
    const FileResult finished =
        saving ? experiment_.FinishSave(copy) : experiment_.FinishLoad(copy);
    // job_ is cleared before any signal, so fileWorkRunning is already false in slots; the FileJob
    // is destroyed at scope end, its thread already joined.
    const std::unique_ptr<FileJob> ended = std::move(job_);
    delete progress_;
    progress_ = nullptr;
    // After a save the record is asked to be shown again; after a load, experimentReplaced is
    // emitted only if FinishLoad succeeded.
    if (saving) {
        (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
    } else if (finished) {
        emit experimentReplaced();
    }
    // Emitted whatever the outcome of the save or load.
    emit fileWorkFinished();
}

bool FileCommands::askCloseAfterFileWork() {
    const std::optional<Experiment::HeldRecords>& held = experiment_.HeldFor();
    // With no copy running, closing needs no question here.
    if (!held)
        return true;
    return modal_.ask(held->kind == RecordsCopy::Kind::Save
                          ? "The experiment is being saved to " + Shown(held->file) +
                                ". Exit Program once it is saved?"
                          : Shown(held->file) + " is being loaded. Exit Program once it is loaded?",
                      Prompts::Kind::Confirmation);
}

void FileCommands::openScenario() {
    if (RefusedWhileRecordsHeld(experiment_, modal_) || !mayLoseUnsaved())
        return;
    const QString chosen =
        modal_.chooseFile(QStringLiteral("Open Scenario"), ScenarioFilter, ScenarioSuffix, false);
    if (!chosen.isEmpty())
        openScenarioFile(chosen);
}

void FileCommands::openScenarioFile(const QString& path) {
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    const ScenarioRead read = ReadScenarioFile(file);
    if (!read.ok()) {
        modal_.warn("The scenario could not be opened: " +
                    QString::fromStdString(DescribeScenarioError(file, read.error)) + ".");
        return;
    }
    // A scenario that draws from a seed and has none (a teacher trying it out) gets a fresh one.
    FileResultOf<ScenarioSession> start = StartSession(read.scenario, std::nullopt, std::nullopt);
    if (!start)
        start = StartSession(read.scenario, std::nullopt, FreshSeed());
    const FileResult made = experiment_.StartScenario(std::move(*start));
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
    const bool unsaved = experiment_.Unsaved();
    // The unsaved state chooses both the wording and the prompt kind.
    return modal_.ask(unsaved ? "Un-saved records will be lost! Exit Program?" : "Exit Program?",
                      unsaved ? Prompts::Kind::Warning : Prompts::Kind::Confirmation);
}

void FileCommands::offerLeftOverWorkFiles(const std::filesystem::path& directory) {
    // Failures during recovery go through check, so a lost work file still emits workFileLost;
    // experimentReplaced only when records were opened.
    const bool opened = OfferLeftOverWorkFiles(experiment_, modal_, directory,
                                               [this](const FileResult& r) { check(r); });
    if (opened)
        emit experimentReplaced();
}

} // namespace tav::gui
