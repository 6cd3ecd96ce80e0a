#pragma once

// The main window: the simulated rig's controls, the menu, and the 20 ms main loop that runs a
// sweep in slices, commits it as a record, shows the selected record and the cursor readout.
// Handlers keep their established names (bRecordClick, Timer1Timer, pbDisplayMouseMove, ...).
// The implementation is split by concern: main_window.cpp (start-up, layout, menu, new
// experiment, close), sweep_cycle.cpp (the tick), record_playback.cpp (drawing records and the
// playback controls), measurement_cursor.cpp (cursor lines and the mouse), drug_commands.cpp
// (drugs and the status memo), and one file per further menu command group.

#include "model/stimulus.h"
#include "program_state.h"
#include "prompts.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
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
class PrintDialog;
class ZoomDialog;

// A record's label without the blanks the file pads it with.
[[nodiscard]] QString LabelWithoutPadding(const std::string& stored);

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

    ProgramState& state() { return state_; }
    Prompts& prompts() { return prompts_; }
    [[nodiscard]] StimulusSettings stimulusSettings() const;

    // Start-up and experiment state
    void NewExperiment();
    void New1Click();
    void Exit1Click();

    // Sweep cycle
    void bRecordClick();
    void Timer1Timer();
    void SetDisplayFrame();
    void EraseDisplay();
    void DrawTimeCursor(int32_t index, int32_t previous, const QString& label);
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

    // Commands
    void ZoomInOut1Click();
    void ZoomOut1Click();
    void Ions1Click();
    void mnLoadExperimentClick();
    void mnSaveExperimentClick();
    void Print1Click();
    void PrintSetup1Click();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void HowtoUseHelp1Click();
    void About1Click();

    // Drugs
    enum class Drug { Tub, TTX, CTX, NEO, DAP, SUX };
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
    QLabel* Label3 = nullptr;
    QLineEdit* edAmplitude = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edDuration = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPlainTextEdit* CursorMemo = nullptr;
    QGroupBox* DrugsGrp = nullptr;
    QPlainTextEdit* meStatus = nullptr;
    QLabel* Label1 = nullptr;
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
    QTimer* Timer1 = nullptr;
    QAction* ZoomOut1 = nullptr;

    // The dialogs, each made once (at its first use, except the drug dialog) and owned by the
    // window. Each command file creates its own.
    DrugDialog* drugDialog() { return drugDialog_; }
    ZoomDialog* zoomDialog();
    IonDialog* ionDialog();
    PrintDialog* printDialog();
    AboutBox* aboutBox();
    HelpViewer* helpViewer();

    // The smallest client area at which no control covers another.
    [[nodiscard]] QSize MinimumClientSize() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void FormCreate();
    void FormClose();

    void StartSweep();
    void SweepSlice();
    void CommitRecord();
    void ShowSelectedRecord();
    void ShowCursorReadout();
    void IdleWork();
    // Writes the work file's header block; a failure is told once until a write succeeds again.
    void WriteWorkHeader();

    // Runs a modal dialog or message box; the display is repainted when it closes.
    int RunModal(const std::function<int()>& show);
    void Warn(const std::string& text);
    WarningSink warningSink();
    void setCaption(const QString& text);

    Canvas& canvas();
    void PlaceOnScreen();
    void TellIdentCharacterRefused();

    ProgramState state_;
    Prompts prompts_;
    bool startedUp_ = false;
    bool headerWriteFailing_ = false; // the last header write failed and the student was told
    bool placed_ = false;             // sized and centred at the first show
    bool identRefusalTold_ = false;   // the comment box said once why it refused a character
    DrugDialog* drugDialog_ = nullptr;
    ZoomDialog* zoomDialog_ = nullptr;
    IonDialog* ionDialog_ = nullptr;
    PrintDialog* printDialog_ = nullptr;
    AboutBox* aboutBox_ = nullptr;
    HelpViewer* helpViewer_ = nullptr;
    std::unique_ptr<QPrinter> printer_; // the printer chosen by Print Setup, made at first use
};

} // namespace tav
