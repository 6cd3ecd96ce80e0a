#pragma once

// The main window, a view of the experiment: the simulated rig's controls, the menu, the display,
// and the 20 ms tick that asks the experiment for the step of its loop state and draws what the
// step leaves. Handlers keep their established names (bRecordClick, Timer1Timer,
// pbDisplayMouseMove, ...) and turn events into operations on the experiment.
// The implementation is split by concern: main_window.cpp (start-up, layout, menu, new
// experiment, close), sweep_cycle.cpp (the tick), record_playback.cpp (drawing records and the
// playback controls), measurement_cursor.cpp (cursor lines and the mouse), drug_commands.cpp
// (drugs and the status memo), and one file per further menu command group.

#include "display_look.h"
#include "experiment/experiment.h"
#include "model/stimulus.h"
#include "prompts.h"
#include "view_state.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QPrinter;
class QTimer;

namespace tav {

class AboutBox;
class Canvas;
class DisplayCanvas;
class DrugDialog;
class HelpViewer;
class IonDialog;
class LogViewer;
class PrintDialog;
class QuantalAnalysisWindow;
class ZoomDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        bool startTimer = true; // tests drive Timer1Timer themselves
        Prompts prompts = Prompts::Interactive();
    };
    explicit MainWindow(Options options);
    MainWindow() : MainWindow(Options{}) {}
    ~MainWindow() override;

    // False when start-up could not make its work file; the window then must not be shown.
    [[nodiscard]] bool startedUp() const { return startedUp_; }

    Experiment& experiment() { return experiment_; }
    ViewState& view() { return view_; }
    Prompts& prompts() { return prompts_; }
    [[nodiscard]] StimulusSettings stimulusSettings() const;

    // Start-up and experiment state
    void NewExperiment();
    void New1Click();
    void Exit1Click();
    // The system asked the program to end (SIGTERM, SIGINT, SIGHUP: a logout, a shutdown): the
    // window closes without a question, and records not saved are kept in the work file for the
    // next start to offer.
    void EndOnRequest();

    // Sweep cycle
    void bRecordClick();
    void Timer1Timer();
    void SetDisplayFrame();
    void EraseDisplay();
    void DrawTimeCursor(int32_t index, int32_t previous, TimeCursor label);
    void DrawZeroLevel(int channel, int32_t level);
    void DrawChannelNames(); // " " and each channel's name at the left of its strip

    // Record playback and overlay
    void ShowRecords();
    void DrawRecord();
    void ScrollRecordChange();
    void edRecordNumKeyPress();
    void EdRecordKeyPress();
    void edIdentLineChange();
    // Shows the experiment's comment line in edIdentLine and limits the box to what the header
    // can hold beside its other lines.
    void ShowIdentLine();
    void ckAutoEraseClick();
    void FormResize();
    void pbDisplayPaint();

    // Measurement cursor
    void pbDisplayMouseDown();
    void pbDisplayMouseUp();
    void pbDisplayMouseMove(int x, int y);
    void pbDisplayDblClick();

    // Keyboard: the display's keys, record stepping from anywhere in the window, and the sweep
    // key (which does what the button does, when the button can be pressed).
    bool pbDisplayKeyDown(const QKeyEvent& key);
    void StepRecord(int32_t delta);
    void ShowRecordNumber(int32_t number);
    void SweepKeyPress();
    [[nodiscard]] KeyTarget keyTarget() const { return view_.ArrowTarget; }

    // View > "Large Display" and "Colour-Blind Safe Colours"; both are remembered.
    void LargeDisplay1Click();
    void ColourBlindSafe1Click();

    // Commands
    void ZoomInOut1Click();
    void ZoomOut1Click();
    void Ions1Click();
    void mnLoadExperimentClick();
    // Loads `path` as Load Experiment does once its file is chosen (the command line's file).
    void LoadExperimentFile(const QString& path);
    void mnSaveExperimentClick();
    void ExportRecordsClick();
    void ExportImageClick();
    void CopyReadoutClick();
    void CopyDisplayClick();
    void ExperimentLogClick();
    // Brings the log window up to date when it is open and the log has grown.
    void RefreshLogViewer();
    void Print1Click();
    void PrintSetup1Click();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void HowtoUseHelp1Click();
    void About1Click();
    void QuantalAnalysis1Click(); // opens the analysis window over the experiment's records
    // Tells the analysis window, when it is open, that the records changed.
    void RecordsChanged();

    // After the experiment has loaded a file: the scroll bar at record 1 of the records, the
    // readout emptied and the caption `caption`.
    void ShowLoadedExperiment(const QString& caption);
    // Handles a failed file operation, already told through the warning sink: a work file that
    // cannot be made ends the program; otherwise it carries on.
    void Check(const FileResult& result);

    // Drugs
    void ApplyDrug(Drug drug);
    void mnWashClick();
    void UpdateStatusMemo();

    // Controls, named as on the form, for handlers and tests.
    QGroupBox* RecordGroup = nullptr;
    QPushButton* bRecord = nullptr;
    QGroupBox* StimGroup = nullptr;
    QRadioButton* rbNoStim = nullptr;
    QRadioButton* rbNerveStim = nullptr;
    QRadioButton* rbMuscleStim = nullptr;
    QLabel* lbAmplitude = nullptr;
    QLineEdit* edAmplitude = nullptr;
    QLabel* lbDuration = nullptr;
    QLineEdit* edDuration = nullptr;
    QGroupBox* CursorGroup = nullptr;
    QPlainTextEdit* CursorMemo = nullptr;
    QGroupBox* DrugsGrp = nullptr;
    QPlainTextEdit* meStatus = nullptr;
    QLabel* lbComments = nullptr;
    QLineEdit* edIdentLine = nullptr;
    QLineEdit* EdRecord = nullptr;
    DisplayCanvas* pbDisplay = nullptr;
    QLabel* lbTMin = nullptr;
    QLabel* lbTMax = nullptr;
    QLabel* lbZeroCursor = nullptr;
    QGroupBox* PlaybackGroup = nullptr;
    QScrollBar* ScrollRecord = nullptr;
    QLineEdit* edRecordNum = nullptr;
    QCheckBox* ckAutoErase = nullptr;
    QTimer* LoopTimer = nullptr; // every 20 ms: Timer1Timer
    QAction* ZoomOut1 = nullptr;
    QAction* LargeDisplay1 = nullptr;
    QAction* ColourBlindSafe1 = nullptr;
    QAction* SweepKey = nullptr;    // F5, anywhere in the window
    QAction* PriorRecord = nullptr; // Page Up; Page Down, Home and End beside it
    QAction* NextRecord = nullptr;
    QAction* FirstRecord = nullptr;
    QAction* LastRecord = nullptr;

    // The dialogs, each made once (at its first use, except the drug dialog) and owned by the
    // window. Each command file creates its own.
    DrugDialog* drugDialog() { return drugDialog_; }
    ZoomDialog* zoomDialog();
    IonDialog* ionDialog();
    PrintDialog* printDialog();
    AboutBox* aboutBox();
    HelpViewer* helpViewer();
    LogViewer* logViewer();
    QuantalAnalysisWindow* analysisWindow();

    // The smallest client area at which no control covers another.
    [[nodiscard]] QSize MinimumClientSize() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void buildKeys();
    void setTabOrder();
    void ApplyLook();
    void StepTimeCursorKey(int32_t samples);
    void StepZeroLevelKey(int32_t rows);
    void ChooseNextKeyTarget();
    void UpdateDisplayDescription();
    // Shows `text` in a read-only memo and tells assistive tools that it changed.
    static void ShowAnnounced(QPlainTextEdit* memo, const QString& text);
    void RememberGeometry();
    // The size and place of the last run; false on the first run or when it no longer fits.
    bool RestoreGeometry();
    void FormCreate();
    void FormClose();
    // Asks whether to end the program, saying when records are not saved; true on Yes.
    bool ConfirmExit();

    void StartSweep();
    void SweepSlice();
    void PlotSample(const SweepSample& sample);
    void CommitRecord();
    void ShowSelectedRecord();
    void ShowCursorReadout();
    void IdleWork();
    void DrawCursorLines();
    void StimulusChanged();
    void WorkFileLost();

    // Runs a modal dialog or message box; the display is repainted when it closes.
    int RunModal(const std::function<int()>& show);
    // Asks for a file to read or (`forSaving`) to write; empty when none was chosen.
    QString ChooseFile(const QString& title, const QString& filter, const QString& suffix,
                       bool forSaving);
    void Warn(const std::string& text);
    WarningSink warningSink();
    void setCaption(const QString& text);
    // The experiment file as saved or loaded; empty before a save or load.
    [[nodiscard]] QString ExperimentFilePath() const;
    // The experiment file's name for the records export; "not saved" before a save or load.
    [[nodiscard]] QString ExperimentName() const;
    // Writes an export whole; a failure is told, naming `what` ("Records").
    void WriteExport(const QString& target, std::string_view bytes, const QString& what);

    Canvas& canvas();
    void PlaceOnScreen();
    void TellIdentCharacterRefused();

    Prompts prompts_;
    ViewState view_;
    Experiment experiment_;
    DisplayLook look_;
    bool startedUp_ = false;
    bool placed_ = false;             // sized and centred at the first show
    bool identRefusalTold_ = false;   // the comment box said once why it refused a character
    bool closeDecided_ = false;       // the next close needs no question (Exit answered, ...)
    bool keepUnsavedOnClose_ = false; // the system asked to end: unsaved records are kept
    DrugDialog* drugDialog_ = nullptr;
    ZoomDialog* zoomDialog_ = nullptr;
    IonDialog* ionDialog_ = nullptr;
    PrintDialog* printDialog_ = nullptr;
    AboutBox* aboutBox_ = nullptr;
    HelpViewer* helpViewer_ = nullptr;
    LogViewer* logViewer_ = nullptr;
    QuantalAnalysisWindow* analysisWindow_ = nullptr;
    std::unique_ptr<QPrinter> printer_; // the printer chosen by Print Setup, made at first use
};

} // namespace tav
