#pragma once

// The File menu's experiment commands: New, Load and Save, Open Scenario, Exit, and at start-up
// the offer of records that a copy of the program left behind. The questions and file dialogs are
// here; the copying is the experiment's.

#include "experiment/experiment.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

class QMenu;
class QProgressDialog;
class QTimer;

namespace tav::gui {

class FileJob;
class ModalRunner;

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(QWidget* window, Experiment& experiment, ModalRunner& modal);
    ~FileCommands() override;

    void addExperimentCommandsTo(QMenu& menu); // New, Load, Open Scenario, Save
    void addExitTo(QMenu& menu);

    void newExperiment();
    void loadExperiment();
    // Loads `path` as Load Experiment does once its file is chosen (the command line's file).
    // The records are copied beside the window, as a save's are.
    void loadExperimentFile(const QString& path);
    // Saves to the chosen file: the records are copied on a thread of their own while a
    // progress dialog names the file (with Cancel, which leaves any earlier file unchanged), and
    // the save is finished (fileWorkFinished) once they are in place.
    void saveExperiment();
    void openScenario();
    // Starts the scenario at `path` as Open Scenario does once its file is chosen (the command
    // line's scenario). A file that cannot be read is told, naming the line, and nothing changes.
    void openScenarioFile(const QString& path);
    // Closes the window, which asks first (confirmExit).
    void exit();
    // Asks whether to end the program, saying when records are not saved; true on Yes.
    [[nodiscard]] bool confirmExit();
    // See work_file_recovery.h.
    void offerLeftOverWorkFiles(const std::filesystem::path& directory);

    // A save or load is copying records.
    [[nodiscard]] bool fileWorkRunning() const { return job_ != nullptr; }
    // Waits for the copy under way, if any, and finishes its save or load.
    void finishFileWork();
    // Closing while a copy runs: asks whether to close once it has ended; true on Yes.
    [[nodiscard]] bool askCloseAfterFileWork();

signals:
    // The experiment was replaced (New, Load, recovery): record 1 of the new records is shown.
    void experimentReplaced();
    // The work file could not be made: the program cannot go on.
    void workFileLost();
    // A save or load copied beside the window has been finished.
    void fileWorkFinished();

private:
    // Handles a failed file operation, already told through the warning sink: a work file that
    // cannot be made ends the program; otherwise it carries on.
    void check(const FileResult& result);
    [[nodiscard]] bool mayLoseUnsaved();
    // Runs `copy` beside the window, with a progress dialog saying `what`.
    void startFileWork(RecordsCopy copy, const QString& what);
    void showFileWorkProgress();

    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    std::unique_ptr<FileJob> job_;        // the copy running, if any
    QProgressDialog* progress_ = nullptr; // while it runs
    QTimer* poll_ = nullptr;              // asks the copy how far it is
};

} // namespace tav::gui
