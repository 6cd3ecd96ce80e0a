#pragma once

// The main window: the simulated rig as small views of the experiment. It composes the stimulus
// panel, the record bar, the display, the status panel and the menu's command groups, runs the
// 20 ms tick that asks the experiment for the step of its loop state, and lays the controls out.
// Each view shows what the experiment holds; the window turns the views' requests into
// operations on the experiment.

#include "experiment/experiment.h"
#include "widgets/prompts.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <optional>

class QSpacerItem;
class QTimer;

namespace tav::gui {

class AnalysisCommands;
class DisplayController;
class DrugIonCommands;
class FileCommands;
class HelpCommands;
class InstructionsPanel;
class ModalRunner;
class PrintExportCommands;
class RecordBar;
class StatusPanel;
class StimulusPanel;
class ViewCommands;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        bool startTimer = true; // tests run the ticks themselves
        widgets::Prompts prompts = widgets::Prompts::Interactive();
    };
    explicit MainWindow(Options options);
    MainWindow() : MainWindow(Options{}) {}
    ~MainWindow() override;

    // The caption before the experiment file's name ("The Virtual TAV V2.1a/32 : ").
    [[nodiscard]] static QString CaptionBase();

    // False when start-up could not make its work file; the window then must not be shown.
    [[nodiscard]] bool startedUp() const { return startedUp_; }
    [[nodiscard]] Experiment& experiment() { return experiment_; }
    // A save or load is copying records beside the window.
    [[nodiscard]] bool fileWorkRunning() const;
    // Waits for a save or load copying records, and finishes it.
    void finishFileWork();

    // One step of the experiment's loop state, then the views brought up to date.
    void tick();
    // Loads `path` as File > Load Experiment does once its file is chosen.
    void loadExperimentFile(const QString& path);
    // Starts the scenario at `path` as File > Open Scenario does once its file is chosen.
    void openScenarioFile(const QString& path);
    // At start-up: the records of work files left in `directory` by copies that ended without
    // closing (see work_file_recovery.h).
    void offerLeftOverWorkFiles(const std::filesystem::path& directory);
    // The system asked the program to end (SIGTERM, SIGINT, SIGHUP: a logout, a shutdown): the
    // window closes without a question, and records not saved are kept in the work file for the
    // next start to offer.
    void endOnRequest();
    // The smallest client area at which no control covers another.
    [[nodiscard]] QSize minimumClientSize() const;

protected:
    // A dialog or window opened from this one takes the look's text size when it is first
    // shown (fitToLook keeps it there).
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenu();
    void buildKeys();
    void connectViews();
    void setTabOrder();
    void layoutControls();
    void fitToLook();
    // The dialogs and windows opened from this one.
    [[nodiscard]] QList<QWidget*> ownedWindows() const;
    void placeOnScreen();
    void rememberGeometry();
    // The size and place of the last run; false on the first run or when it no longer fits.
    bool restoreGeometry();
    void startExperiment();
    void workFileLost();
    void closeExperiment();
    // A save or load copied beside the window has ended: a close asked meanwhile goes on.
    void fileWorkFinished();

    void requestSweep();
    // A modal session ended or the display's picture was lost: the display is drawn again,
    // a drag ends and a running sweep is broken off.
    void redrawAfterInterruption();
    void experimentReplaced();
    // The selected record, 1 before the first record.
    [[nodiscard]] int32_t selected() const;
    void chooseRecord(int32_t record);
    void stepRecord(int32_t delta);
    void tellCommentCharacterRefused();

    void startSweep();
    void commitRecord();
    void showSelectedRecord();
    void showCursorReadout();
    void idleWork();
    // Every view whose facet of the experiment changed since it was last rendered, as the
    // experiment now holds it: the caption and the Comments box (file), the drug and ion memo
    // (preparation), the stimulus controls (stimulus), the instructions, the locked controls and
    // Drug X (scenario), the scroll bar (records, selection), the analysis window (records) and
    // the log window (log).
    void renderViews();

    Experiment experiment_;
    std::unique_ptr<ModalRunner> modal_;
    StimulusPanel* stimulus_ = nullptr;
    RecordBar* records_ = nullptr;
    DisplayController* display_ = nullptr;
    StatusPanel* status_ = nullptr;
    InstructionsPanel* instructions_ = nullptr;
    FileCommands* fileCommands_ = nullptr;
    PrintExportCommands* printExportCommands_ = nullptr;
    ViewCommands* viewCommands_ = nullptr;
    DrugIonCommands* drugIonCommands_ = nullptr;
    AnalysisCommands* analysisCommands_ = nullptr;
    HelpCommands* helpCommands_ = nullptr;
    QTimer* loopTimer_ = nullptr;           // every 20 ms: tick
    QSpacerItem* zeroMarkRow_ = nullptr;    // under the display: where "t0" is shown
    QSpacerItem* startLabelRoom_ = nullptr; // beside the playback group: the time labels' room
    QSpacerItem* endLabelRoom_ = nullptr;
    std::optional<Revisions> rendered_; // what the views show; none before the first rendering
    bool startedUp_ = false;
    bool ticking_ = false; // a tick is running (a message box inside it runs the event loop)
    bool placed_ = false;  // sized and centred at the first show
    bool commentRefusalTold_ = false; // the Comments box said once why it refused a character
    bool closeDecided_ = false;       // the next close needs no question (Exit answered, ...)
    bool keepUnsavedOnClose_ = false; // the system asked to end: unsaved records are kept
    bool closeAfterFileWork_ = false; // closed while a copy ran: close once it has ended
};

} // namespace tav::gui
