#pragma once

// The File menu's experiment commands: New, Load and Save, Open Scenario, Exit, and at start-up
// the offer of records that a copy of the program left behind. The questions and file dialogs are
// here; the copying is the experiment's.

#include "experiment/experiment.h"

#include <QObject>
#include <QString>

#include <filesystem>

class QMenu;

namespace tav::gui {

class ModalRunner;

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(QWidget* window, Experiment& experiment, ModalRunner& modal);

    void addExperimentCommandsTo(QMenu& menu); // New, Load, Open Scenario, Save
    void addExitTo(QMenu& menu);

    void newExperiment();
    void loadExperiment();
    // Loads `path` as Load Experiment does once its file is chosen (the command line's file).
    void loadExperimentFile(const QString& path);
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

signals:
    // The experiment was replaced (New, Load, recovery): record 1 of the new records is shown.
    void experimentReplaced();
    // The work file could not be made: the program cannot go on.
    void workFileLost();

private:
    // Handles a failed file operation, already told through the warning sink: a work file that
    // cannot be made ends the program; otherwise it carries on.
    void check(const FileResult& result);
    [[nodiscard]] bool mayLoseUnsaved();

    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
};

} // namespace tav::gui
