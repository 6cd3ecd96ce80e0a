#include "main_window.h"

#include "analysis_commands.h"
#include "control_fonts.h"
#include "display_controller.h"
#include "drug_ion_commands.h"
#include "file_commands.h"
#include "held_records.h"
#include "help_commands.h"
#include "instructions_panel.h"
#include "modal_runner.h"
#include "print_export_commands.h"
#include "record_bar.h"
#include "status_panel.h"
#include "stimulus_panel.h"
#include "text/text_numbers.h"
#include "text_room.h"
#include "version.h"
#include "view_commands.h"
#include "widgets/pixel_font.h"
#include "widgets/screen_centre.h"
#include "widgets/shown_text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSpacerItem>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace tav::gui {

using widgets::CentreOnScreen;
using widgets::PixelFont;

namespace {

// The window's outer size at the first run: frame and menu bar included.
constexpr int FirstOuterWidth = 636;
constexpr int FirstOuterHeight = 485;
constexpr int EdgeGap = 8;  // kept free between the controls and the window's edges
constexpr int LabelGap = 4; // between a time label and the playback group
const char* const GeometryKey = "window/geometry";

// Calls `onResize` whenever the watched widget changes size.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QObject* parent, std::function<void()> onResize)
        : QObject(parent), onResize_(std::move(onResize)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            onResize_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize_;
};

// The line the display's arrow keys move, as the Cursor group names it; empty while the display
// does not have the keyboard focus.
QString ArrowTarget(const DisplayController& display, int32_t channels) {
    if (display.widget()->window()->focusWidget() != display.widget())
        return {};
    switch (display.keyTarget()) {
    case KeyTarget::Readout:
        return "readout";
    case KeyTarget::ZeroTime:
        return "t0";
    case KeyTarget::ZeroLevel0:
        return channels > 1 ? "zero 1" : "zero";
    case KeyTarget::ZeroLevel1:
        return "zero 2";
    }
    return {};
}

// A record's label as the student typed it: the file pads it with blanks (or zeros) to 16.
QString LabelWithoutPadding(const std::string& stored) {
    const size_t end = stored.find_last_not_of(std::string(" \0", 2));
    return QString::fromLatin1(stored.substr(0, end == std::string::npos ? 0 : end + 1));
}

} // namespace

MainWindow::MainWindow(Options options)
    : experiment_([this](const std::string& text) { modal_->warn(QString::fromStdString(text)); }),
      modal_(std::make_unique<ModalRunner>(
          this, std::move(options.prompts),
          [this] { (void)experiment_.AbandonSweep(AbandonReason::Dialog); },
          [this] { redrawAfterInterruption(); })) {
    experiment_.setClock([] { return QTime::currentTime().toString("HH:mm:ss").toStdString(); });
    auto* client = new QWidget(this);
    setCentralWidget(client);
    client->setFont(PixelFont("System", 13));
    records_ = new RecordBar(client);
    stimulus_ = new StimulusPanel(client);
    status_ = new StatusPanel(client);
    instructions_ = new InstructionsPanel(client);
    display_ = new DisplayController(client, experiment_);
    display_->setLook(DisplayLook::Remembered());
    loopTimer_ = new QTimer(this);
    loopTimer_->setInterval(20);

    fileCommands_ = new FileCommands(this, experiment_, *modal_);
    printExportCommands_ = new PrintExportCommands(this, experiment_, *modal_, *display_, *status_);
    viewCommands_ = new ViewCommands(this, experiment_, *modal_, *display_);
    drugIonCommands_ = new DrugIonCommands(this, experiment_, *modal_);
    analysisCommands_ = new AnalysisCommands(this, experiment_, *modal_);
    helpCommands_ = new HelpCommands(this, *modal_);
    buildMenu();
    buildKeys();
    connectViews();
    setTabOrder();
    layoutControls();
    fitToLook();
    // The display is drawn again at its new place and size.
    client->installEventFilter(new ResizeWatcher(this, [this] { experiment_.RequestRedraw(); }));
    resize(FirstOuterWidth, FirstOuterHeight);

    startExperiment();
    if (startedUp_ && options.startTimer)
        loopTimer_->start();
}

MainWindow::~MainWindow() {
    closeExperiment();
}

void MainWindow::buildMenu() {
    QMenu* file = menuBar()->addMenu("&File");
    fileCommands_->addExperimentCommandsTo(*file);
    file->addSeparator();
    printExportCommands_->addExportTo(*file);
    file->addSeparator();
    printExportCommands_->addPrintTo(*file);
    file->addSeparator();
    fileCommands_->addExitTo(*file);
    printExportCommands_->addCopyTo(*menuBar()->addMenu("&Edit"));
    viewCommands_->addTo(*menuBar()->addMenu("&View"));
    drugIonCommands_->addDrugsTo(*menuBar()->addMenu("&Drugs"));
    drugIonCommands_->addIonsTo(*menuBar());
    analysisCommands_->addTo(*menuBar()->addMenu("&Analysis"));
    helpCommands_->addTo(*menuBar()->addMenu("&Help"));
    // What a command changed is shown at once, not only at the next tick.
    for (QAction* command : menuBar()->findChildren<QAction*>())
        connect(command, &QAction::triggered, this, &MainWindow::renderViews);
}

// The sweep key and record stepping work wherever the focus is in the window.
void MainWindow::buildKeys() {
    auto windowKey = [this](const QString& name, const QKeySequence& key, auto handler) {
        auto* action = new QAction(name, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    // F5 does what the button does, when the button can be pressed; so does F5 in the analysis
    // window.
    QAction* sweepKey = windowKey("Do Sweep", QKeySequence(Qt::Key_F5), [this] {
        if (records_->sweepEnabled())
            requestSweep();
    });
    connect(analysisCommands_, &AnalysisCommands::sweepRequested, sweepKey, &QAction::trigger);
    windowKey("Stop Sweeps", QKeySequence(Qt::Key_Escape), [this] { experiment_.StopSweeps(); });
    windowKey("Previous Record", QKeySequence(Qt::Key_PageUp), [this] { stepRecord(-1); });
    windowKey("Next Record", QKeySequence(Qt::Key_PageDown), [this] { stepRecord(1); });
    windowKey("First Record", QKeySequence(Qt::Key_Home), [this] { stepRecord(-selected()); });
    windowKey("Last Record", QKeySequence(Qt::Key_End),
              [this] { stepRecord(experiment_.NumRecords() - selected()); });
}

void MainWindow::connectViews() {
    connect(stimulus_, &StimulusPanel::changed, this,
            [this] { experiment_.setStimulus(stimulus_->settings()); });
    connect(records_, &RecordBar::sweepRequested, this, &MainWindow::requestSweep);
    connect(records_, &RecordBar::recordChosen, this, &MainWindow::chooseRecord);
    connect(records_, &RecordBar::autoEraseChanged, this, [this] {
        experiment_.MarkForRedraw(); // nothing is drawn before the next LoopState::ShowRecord
    });
    connect(records_, &RecordBar::labelEntered, this, [this] {
        if (RefusedWhileRecordsHeld(experiment_, *modal_))
            return;
        // With no record selected there is nothing to rewrite, and nothing to tell.
        const FileResult written = experiment_.SetRecordIdent(records_->label());
        if (FailedWith(written, FileFailure::WorkFileNotCreated))
            workFileLost();
    });
    connect(status_, &StatusPanel::commentEdited, this,
            [this] { experiment_.SetIdentLine(status_->comment()); });
    connect(status_, &StatusPanel::characterRefused, this,
            &MainWindow::tellCommentCharacterRefused);
    connect(display_, &DisplayController::repaintRequested, this,
            &MainWindow::redrawAfterInterruption);
    connect(display_, &DisplayController::cursorMoved, this,
            [this] { experiment_.RequestReadout(); });
    connect(display_, &DisplayController::zoomRequested, viewCommands_, &ViewCommands::zoomIn);
    connect(viewCommands_, &ViewCommands::lookChanged, this, &MainWindow::fitToLook);
    connect(drugIonCommands_, &DrugIonCommands::preparationChanged, this,
            &MainWindow::redrawAfterInterruption);
    connect(fileCommands_, &FileCommands::experimentReplaced, this,
            &MainWindow::experimentReplaced);
    connect(fileCommands_, &FileCommands::workFileLost, this, &MainWindow::workFileLost);
    connect(fileCommands_, &FileCommands::fileWorkFinished, this, &MainWindow::fileWorkFinished);
    connect(loopTimer_, &QTimer::timeout, this, &MainWindow::tick);
}

// Down the left column (the gain at its foot), then the boxes above the display, the display and
// the playback group.
void MainWindow::setTabOrder() {
    QList<QWidget*> order{records_->sweepButton()};
    order << records_->repeatTabOrder() << stimulus_->tabOrder() << display_->gainControl()
          << status_->commentBox() << records_->labelBox() << display_->widget()
          << records_->playbackTabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QSize MainWindow::minimumClientSize() const {
    return centralWidget()->minimumSizeHint();
}

// The left column of groups at their natural sizes; beside it the comment row, the display, which
// takes all the room left, and under the display the zero-time mark's row and the playback group
// centred between the time labels.
void MainWindow::layoutControls() {
    auto* left = new QVBoxLayout;
    left->setSpacing(7);
    for (QWidget* group : {records_->sweepGroup(), static_cast<QWidget*>(stimulus_),
                           status_->cursorGroup(), status_->drugsGroup()})
        left->addWidget(group);
    left->setStretchFactor(status_->drugsGroup(), 1);
    auto* gainRow = new QHBoxLayout;
    gainRow->addWidget(display_->gainLabel());
    gainRow->addWidget(display_->gainControl(), 1);
    left->addLayout(gainRow);

    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(status_->commentLabel());
    commentRow->addWidget(status_->commentBox(), 1);
    commentRow->addWidget(records_->labelBox());

    display_->widget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    display_->widget()->setMinimumSize(160, 100);
    auto* playbackRow = new QHBoxLayout;
    playbackRow->setSpacing(0);
    playbackRow->addItem(startLabelRoom_ = new QSpacerItem(0, 0));
    playbackRow->addStretch(1);
    playbackRow->addWidget(records_->playbackGroup());
    playbackRow->addStretch(1);
    playbackRow->addItem(endLabelRoom_ = new QSpacerItem(0, 0));

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addLayout(commentRow);
    right->addSpacing(EdgeGap);
    right->addWidget(display_->widget(), 1);
    right->addItem(zeroMarkRow_ = new QSpacerItem(0, 0));
    right->addLayout(playbackRow);

    for (QGroupBox* group : centralWidget()->findChildren<QGroupBox*>())
        KeepTitleOnFrame(*group);
    auto* columns = new QHBoxLayout(centralWidget());
    columns->setContentsMargins(EdgeGap, EdgeGap, EdgeGap, EdgeGap);
    columns->setSpacing(EdgeGap - 1);
    columns->addLayout(left);
    columns->addLayout(right, 1);
    columns->addWidget(instructions_); // takes no room while hidden
}

// Every control's text at the look's size, and room under the display for the labels at theirs.
void MainWindow::fitToLook() {
    ScaleControlFonts(*centralWidget(), display_->look());
    // The dialogs and windows opened from here too: their layouts grow with their text.
    for (QWidget* window : ownedWindows())
        ScaleControlFonts(*window, display_->look());
    display_->setLook(display_->look()); // the labels take their new sizes
    // The time labels sit under the display's ends, level with the playback group, which is
    // centred under the display: the display must leave room for a label beside the group.
    const int labelRoom = display_->timeLabelWidth() + LabelGap;
    const int labelHeight = display_->timeLabelHeight();
    startLabelRoom_->changeSize(labelRoom, labelHeight, QSizePolicy::Fixed, QSizePolicy::Fixed);
    endLabelRoom_->changeSize(labelRoom, labelHeight, QSizePolicy::Fixed, QSizePolicy::Fixed);
    zeroMarkRow_->changeSize(0, display_->zeroMarkRowHeight(), QSizePolicy::Minimum,
                             QSizePolicy::Fixed);
    // At once, so the window is never smaller than its new minimum.
    centralWidget()->layout()->invalidate();
    centralWidget()->layout()->activate();
    layout()->invalidate();
    layout()->activate();
    experiment_.RequestRedraw();
}

QList<QWidget*> MainWindow::ownedWindows() const {
    QList<QWidget*> windows;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && qobject_cast<QMenu*>(child) == nullptr)
            windows << child;
    return windows;
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::ChildPolished && display_ != nullptr) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && ownedWindows().contains(static_cast<QWidget*>(child)))
            ScaleControlFonts(*static_cast<QWidget*>(child), display_->look());
    }
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        if (!restoreGeometry())
            placeOnScreen();
    }
}

// The first run's size (wider where this machine's fonts need it), in the middle of the screen.
void MainWindow::placeOnScreen() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize inner(FirstOuterWidth - frame.left() - frame.right(),
                      FirstOuterHeight - frame.top() - frame.bottom());
    resize(inner.expandedTo(minimumSize()));
    CentreOnScreen(*this);
}

void MainWindow::rememberGeometry() {
    QSettings().setValue(GeometryKey, saveGeometry());
}

bool MainWindow::restoreGeometry() {
    const QByteArray geometry = QSettings().value(GeometryKey).toByteArray();
    return !geometry.isEmpty() && QMainWindow::restoreGeometry(geometry);
}

void MainWindow::startExperiment() {
    experiment_.setStimulus(stimulus_->settings());
    if (FailedWith(experiment_.NewExperiment(), FileFailure::WorkFileNotCreated)) {
        workFileLost();
        return;
    }
    startedUp_ = true;
    experiment_.TakeNormalModel();
    (void)experiment_.RequestRecordShown(AbandonReason::Repaint);
    display_->followExperiment();
    display_->zoomOut();
    experimentReplaced();
}

void MainWindow::workFileLost() {
    startedUp_ = false;
    modal_->warn("Cannot open work file!");
    loopTimer_->stop();
    closeDecided_ = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeExperiment() {
    fileCommands_->finishFileWork(); // the work file is not closed under a copy
    // A failed header write has been shown; the program ends anyway.
    if (keepUnsavedOnClose_)
        (void)experiment_.CloseKeepingUnsaved();
    else
        (void)experiment_.Close();
    loopTimer_->stop();
}

bool MainWindow::fileWorkRunning() const {
    return fileCommands_->fileWorkRunning();
}

void MainWindow::finishFileWork() {
    fileCommands_->finishFileWork();
}

void MainWindow::fileWorkFinished() {
    renderViews(); // the caption names the file at once
    if (!closeAfterFileWork_)
        return;
    closeAfterFileWork_ = false;
    // Once the records are saved nothing is lost, so nothing more is asked.
    closeDecided_ = closeDecided_ || !experiment_.Unsaved();
    QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close decided already (the system's request, a lost work file) waits for a copy under
    // way; one asked by the student waits only when told to.
    if (fileCommands_->fileWorkRunning()) {
        if (!closeDecided_) {
            event->ignore();
            closeAfterFileWork_ = fileCommands_->askCloseAfterFileWork();
            return;
        }
        fileCommands_->finishFileWork();
    }
    // Exit and the window's frame ask first; an end asked by the system does not.
    if (!closeDecided_ && experiment_.hasWorkFile() && !fileCommands_->confirmExit()) {
        event->ignore();
        return;
    }
    closeDecided_ = true;
    rememberGeometry();
    closeExperiment();
    event->accept();
}

void MainWindow::loadExperimentFile(const QString& path) {
    fileCommands_->loadExperimentFile(path);
}

void MainWindow::openScenarioFile(const QString& path) {
    fileCommands_->openScenarioFile(path);
}

void MainWindow::endOnRequest() {
    closeDecided_ = true;
    keepUnsavedOnClose_ = true;
    close();
}

void MainWindow::offerLeftOverWorkFiles(const std::filesystem::path& directory) {
    fileCommands_->offerLeftOverWorkFiles(directory);
}

// The button reads "Stop" while a train of sweeps runs.
void MainWindow::requestSweep() {
    if (experiment_.sweepTrain().repeating())
        experiment_.StopSweeps();
    else if (!RefusedWhileRecordsHeld(experiment_, *modal_))
        (void)experiment_.RequestSweeps(records_->repeatCount(), records_->interval());
    records_->showSweeping(SweepRunning(experiment_.loopState()), experiment_.sweepTrain());
}

void MainWindow::redrawAfterInterruption() {
    experiment_.RequestRedraw();
    display_->endDrag();
    renderViews();
}

void MainWindow::experimentReplaced() {
    status_->clearReadout();
    (void)experiment_.SelectRecord(1, AbandonReason::Dialog);
    renderViews();
}

int32_t MainWindow::selected() const {
    return std::max(experiment_.CurrentRecord(), 1);
}

void MainWindow::chooseRecord(int32_t record) {
    (void)experiment_.SelectRecord(record, AbandonReason::RecordChoice);
}

void MainWindow::stepRecord(int32_t delta) {
    const int32_t records = experiment_.NumRecords();
    if (records < 1 || !experiment_.AbandonSweep(AbandonReason::RecordKey))
        return;
    const int32_t wanted = std::clamp(selected() + delta, 1, records);
    if (wanted != selected())
        (void)experiment_.SelectRecord(wanted, AbandonReason::RecordKey);
}

void MainWindow::tellCommentCharacterRefused() {
    if (commentRefusalTold_)
        return;
    commentRefusalTold_ = true;
    // After the key press has been handled: a message box must not run inside the edit box.
    QTimer::singleShot(0, this, [this] {
        modal_->warn("The comment line can hold only letters, digits, blanks and punctuation of "
                     "Western European languages, so a character was left out.");
    });
}

void MainWindow::tick() {
    if (ticking_)
        return;
    if (display_->takeDoubleClickDuringDrag())
        (void)experiment_.RequestRecordShown(AbandonReason::MouseDrag);
    ticking_ = true;
    display_->followExperiment();
    switch (experiment_.loopState()) {
    case LoopState::StartSweep:
        startSweep();
        break;
    case LoopState::Sweep:
        experiment_.RunSlice([this](const SweepSample& sample) { display_->plotSample(sample); });
        break;
    case LoopState::CommitRecord:
        commitRecord();
        break;
    case LoopState::ShowRecord:
        showSelectedRecord();
        break;
    case LoopState::ShowCursor:
        showCursorReadout();
        break;
    default:
        idleWork();
        break;
    }
    display_->flush();
    // The button is given back once no sweep runs: after its commit, or when anything else (a
    // drag, a dialog, a repaint) ended it; it stays pressable as "Stop" through a train.
    records_->showSweeping(SweepRunning(experiment_.loopState()), experiment_.sweepTrain());
    status_->showArrowTarget(ArrowTarget(*display_, experiment_.NumChannels()));
    renderViews();
    ticking_ = false;
}

void MainWindow::startSweep() {
    display_->drawFrame();
    experiment_.StartSweep();
}

void MainWindow::commitRecord() {
    // A sweep the work file cannot take is not counted; the student has been told why.
    const FileResult committed = experiment_.CommitRecord(records_->label());
    if (FailedWith(committed, FileFailure::RecordNotWritten))
        return;
    records_->showRecorded(experiment_.NumRecords());
}

void MainWindow::showSelectedRecord() {
    const int32_t records = experiment_.NumRecords();
    if (records < 1) {
        display_->erase();
        display_->drawFrame();
        records_->showNoRecords();
        display_->updateDescription();
        experiment_.StepDone(LoopState::ShowRecord);
        return;
    }
    const int32_t shown = std::min(selected(), records);
    experiment_.SelectRecord(shown);
    SelectForDisplay(display_->model().list, shown, records_->autoErase());
    display_->drawFrame();
    display_->showRecords();
    records_->showLabel(LabelWithoutPadding(experiment_.LastRead().label));
    records_->showSelected(experiment_.CurrentRecord(), records);
    experiment_.StepDone(LoopState::ShowRecord);
    display_->releaseMouse();
}

void MainWindow::showCursorReadout() {
    const CursorReadout readout = experiment_.ReadCursor(display_->cursors());
    QStringList lines;
    lines << QString::fromStdString(FormatText("T= %5.2f ms", {readout.time * 1000.0L}));
    for (int32_t i = 0; i < readout.channels; ++i)
        lines << QString::fromStdString(
            FormatText("Vm= %5.2f mV", {1.0L * readout.values[static_cast<size_t>(i)]}));
    status_->showReadout(lines.join('\n'));
    display_->updateDescription();
    experiment_.StepDone(LoopState::ShowCursor);
}

// A train's next sweep waits while a dialog or message box is open.
void MainWindow::idleWork() {
    if (FailedWith(experiment_.WriteChangedHeader(), FileFailure::WorkFileNotCreated))
        workFileLost();
    else if (QApplication::activeModalWidget() == nullptr)
        (void)experiment_.StartDueSweep();
}

QString MainWindow::CaptionBase() {
    return QStringLiteral("The Virtual TAV V") + ProgramVersion + QStringLiteral("a/32 : ");
}

void MainWindow::renderViews() {
    display_->followExperiment();
    const Revisions now = experiment_.revisions();
    auto changed = [&](uint64_t Revisions::*facet) {
        return !rendered_ || now.*facet != (*rendered_).*facet;
    };
    if (changed(&Revisions::file)) {
        // A file's name may hold characters that would reorder the caption: shown escaped.
        const QString caption =
            CaptionBase() + widgets::ShownText(QFile::decodeName(
                                QByteArray::fromStdString(experiment_.ExperimentFile())));
        setWindowTitle(caption);
        status_->showComment(QString::fromLatin1(experiment_.IdentLine()),
                             experiment_.IdentLineRoom());
    }
    if (changed(&Revisions::preparation)) {
        QStringList status;
        for (const std::string& line : experiment_.StatusLines())
            status << QString::fromStdString(line);
        status_->showStatus(status.join('\n'));
    }
    if (changed(&Revisions::stimulus))
        stimulus_->showSettings(experiment_.stimulus());
    if (changed(&Revisions::scenario)) {
        instructions_->showScenario(experiment_.ActiveScenario());
        stimulus_->setLocked(experiment_.Locked(ScenarioLock::Stimulus));
        drugIonCommands_->showScenario();
        fitToLook(); // the window widens for the panel, or narrows without it
    }
    if (changed(&Revisions::records) || changed(&Revisions::selection))
        records_->showPosition(selected(), experiment_.NumRecords());
    if (changed(&Revisions::records))
        analysisCommands_->recordsChanged();
    if (changed(&Revisions::log))
        viewCommands_->refreshLog();
    rendered_ = now;
}

} // namespace tav::gui
