#include "main_window.h"
#include "pixel_font.h"
#include "version.h"

#include "dialogs/drug_dialog.h"
#include "display_canvas.h"
#include "header_text_validator.h"
#include "typed_decimals.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTime>
#include <QTimer>
#include <QWindow>

namespace tav {

namespace {

// The window's outer size as designed: frame and menu bar included.
constexpr int DesignOuterWidth = 636;
constexpr int DesignOuterHeight = 485;
constexpr int EdgeGap = 8;  // kept free between the controls and the window's edges
constexpr int LabelGap = 4; // between a time label and the playback group

// Calls FormResize whenever the client area changes size.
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

// Selects an edit box's whole text when it gets focus, so what is typed replaces it. Deferred,
// because the mouse press that gave the focus places the text cursor afterwards.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return QObject::eventFilter(watched, event);
    }
};

// Red button text, leaving the style's disabled look alone.
void SetEnabledTextColor(QWidget* w, const QColor& color) {
    QPalette palette = w->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, color);
    w->setPalette(palette);
}

} // namespace

MainWindow::MainWindow(Options options)
    : prompts_(std::move(options.prompts)), experiment_(warningSink()) {
    experiment_.setClock([] { return QTime::currentTime().toString("HH:mm:ss").toStdString(); });
    buildControls();
    buildMenu();
    buildKeys();
    look_ = DisplayLook::Remembered();
    ApplyLook();
    FormCreate();
    drugDialog_ = new DrugDialog(this);
    if (startedUp_ && options.startTimer)
        LoopTimer->start();
}

MainWindow::~MainWindow() {
    FormClose();
}

void MainWindow::buildControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    client->setFont(PixelFont("System", 13));
    auto place = [](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(left, top, width, height);
    };
    const QFont narrow = PixelFont("Arial Narrow", 13);
    const QFont arial = PixelFont("Arial", 12);

    RecordGroup = new QGroupBox("Record", client);
    RecordGroup->setFont(narrow);
    place(RecordGroup, 8, 0, 129, 49);
    bRecord = new QPushButton("Do Sweep", RecordGroup);
    bRecord->setFont(PixelFont("Arial", 13, true));
    SetEnabledTextColor(bRecord, Qt::red);
    place(bRecord, 8, 16, 113, 25);

    StimGroup = new QGroupBox(" Stimulus ", client);
    StimGroup->setFont(arial);
    place(StimGroup, 8, 56, 129, 121);
    rbNoStim = new QRadioButton("No Stimulus", StimGroup);
    rbNerveStim = new QRadioButton("Stimulate Nerve", StimGroup);
    rbMuscleStim = new QRadioButton("Stimulate Muscle", StimGroup);
    place(rbNoStim, 8, 16, 117, 17);
    place(rbNerveStim, 8, 32, 117, 17);
    place(rbMuscleStim, 8, 48, 117, 17);
    rbNoStim->setChecked(true);
    lbAmplitude = new QLabel("Amplitude", StimGroup);
    place(lbAmplitude, 16, 72, 54, 16);
    edAmplitude = new QLineEdit(" 5 nA", StimGroup);
    place(edAmplitude, 72, 64, 49, 22);
    lbAmplitude->setBuddy(edAmplitude);
    lbDuration = new QLabel("Duration", StimGroup);
    place(lbDuration, 24, 96, 46, 16);
    edDuration = new QLineEdit(" 2 ms", StimGroup);
    place(edDuration, 72, 88, 49, 22);
    lbDuration->setBuddy(edDuration);
    edAmplitude->setAccessibleName("Amplitude");
    edDuration->setAccessibleName("Duration");

    CursorGroup = new QGroupBox(" Cursor ", client);
    CursorGroup->setFont(narrow);
    place(CursorGroup, 8, 184, 129, 65);
    CursorMemo = new QPlainTextEdit(CursorGroup);
    CursorMemo->setReadOnly(true);
    CursorMemo->setFont(PixelFont("Courier New", 13, true));
    CursorMemo->setStyleSheet("color: blue;");
    CursorMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CursorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CursorMemo->setAccessibleName("Cursor readout");
    place(CursorMemo, 8, 16, 113, 41);

    DrugsGrp = new QGroupBox(" Drugs / Ions ", client);
    DrugsGrp->setFont(arial);
    place(DrugsGrp, 8, 256, 129, 137);
    meStatus = new QPlainTextEdit("meStatus", DrugsGrp);
    meStatus->setReadOnly(true);
    meStatus->setAccessibleName("Drug and ion status");
    place(meStatus, 8, 16, 113, 113);

    lbComments = new QLabel("Comments", client);
    lbComments->setFont(arial);
    place(lbComments, 144, 8, 66, 16);
    edIdentLine = new QLineEdit(client);
    edIdentLine->setFont(narrow);
    edIdentLine->setAccessibleName("Comments");
    edIdentLine->setValidator(
        new HeaderTextValidator([this] { TellIdentCharacterRefused(); }, edIdentLine));
    lbComments->setBuddy(edIdentLine);
    place(edIdentLine, 216, 8, 249, 24);
    EdRecord = new QLineEdit(" ", client);
    EdRecord->setFont(narrow);
    EdRecord->setAccessibleName("Record ident");
    EdRecord->setMaxLength(16); // what the analysis block keeps
    place(EdRecord, 472, 8, 97, 24);

    pbDisplay = new DisplayCanvas(client);
    place(pbDisplay, 144, 40, 473, 305);

    lbTMin = new QLabel("lbTMin", client);
    lbTMax = new QLabel("lbTMax", client);
    for (QLabel* label : {lbTMin, lbTMax}) {
        label->setFont(PixelFont("Arial", 11, true));
        label->adjustSize();
    }
    lbTMin->move(144, 352);
    lbTMax->move(576, 352);
    lbZeroCursor = new QLabel("t0", client);
    lbZeroCursor->setFont(arial);
    lbZeroCursor->adjustSize();
    lbZeroCursor->move(224, 304);

    PlaybackGroup = new QGroupBox(" Playback ", client);
    PlaybackGroup->setFont(arial);
    place(PlaybackGroup, 200, 352, 353, 49);
    ScrollRecord = new QScrollBar(Qt::Horizontal, PlaybackGroup);
    ScrollRecord->setAccessibleName("Record");
    ScrollRecord->setMinimum(1);
    ScrollRecord->setValue(1);
    place(ScrollRecord, 8, 16, 113, 17);
    edRecordNum = new QLineEdit("edRecordNum", PlaybackGroup);
    edRecordNum->setAccessibleName("Record number");
    edRecordNum->installEventFilter(new SelectAllOnFocus(edRecordNum));
    place(edRecordNum, 128, 16, 81, 23);
    ckAutoErase = new QCheckBox("Display Auto Erase", PlaybackGroup);
    ckAutoErase->setChecked(true);
    place(ckAutoErase, 216, 16, 129, 17);

    LoopTimer = new QTimer(this);
    LoopTimer->setInterval(20);

    connect(bRecord, &QPushButton::clicked, this, &MainWindow::bRecordClick);
    connect(LoopTimer, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    for (QRadioButton* stim : {rbNoStim, rbNerveStim, rbMuscleStim})
        connect(stim, &QRadioButton::toggled, this, &MainWindow::StimulusChanged);
    for (QLineEdit* edit : {edAmplitude, edDuration})
        connect(edit, &QLineEdit::textChanged, this, &MainWindow::StimulusChanged);
    connect(ScrollRecord, &QScrollBar::valueChanged, this, &MainWindow::ScrollRecordChange);
    connect(edRecordNum, &QLineEdit::returnPressed, this, &MainWindow::edRecordNumKeyPress);
    connect(EdRecord, &QLineEdit::returnPressed, this, &MainWindow::EdRecordKeyPress);
    connect(edIdentLine, &QLineEdit::textChanged, this, &MainWindow::edIdentLineChange);
    connect(ckAutoErase, &QCheckBox::toggled, this, &MainWindow::ckAutoEraseClick);
    connect(pbDisplay, &DisplayCanvas::repaintRequested, this, &MainWindow::pbDisplayPaint);
    connect(pbDisplay, &DisplayCanvas::mouseMoved, this, &MainWindow::pbDisplayMouseMove);
    connect(pbDisplay, &DisplayCanvas::mousePressed, this, &MainWindow::pbDisplayMouseDown);
    connect(pbDisplay, &DisplayCanvas::mouseReleased, this, &MainWindow::pbDisplayMouseUp);
    connect(pbDisplay, &DisplayCanvas::doubleClicked, this, &MainWindow::pbDisplayDblClick);
    client->installEventFilter(new ResizeWatcher(this, [this] { FormResize(); }));

    client->setMinimumSize(MinimumClientSize());
    resize(DesignOuterWidth, DesignOuterHeight);
}

QSize MainWindow::MinimumClientSize() const {
    // The time labels sit under the display's ends, level with the playback group, which is
    // centred under the display: the display must leave room for a label beside the group.
    const QFontMetrics label(lbTMax->font());
    const int labelRoom = label.horizontalAdvance("10.23 ms") + LabelGap;
    const int displayLeft = RecordGroup->x() + RecordGroup->width() + 10;
    const int displayWidth = PlaybackGroup->width() + 2 * labelRoom;
    const int width =
        std::max(displayLeft + displayWidth + 20, EdRecord->geometry().right() + 1 + EdgeGap);
    const int height = DrugsGrp->geometry().bottom() + 1 + EdgeGap;
    return {width, height};
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        if (!RestoreGeometry())
            PlaceOnScreen();
    }
}

void MainWindow::PlaceOnScreen() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize inner(DesignOuterWidth - frame.left() - frame.right(),
                      DesignOuterHeight - frame.top() - frame.bottom());
    resize(inner.expandedTo(minimumSize()));
    QRect outer(QPoint(0, 0), size().grownBy(frame));
    if (const QScreen* s = screen())
        outer.moveCenter(s->availableGeometry().center());
    move(outer.topLeft());
}

void MainWindow::buildMenu() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&New Experiment", this, &MainWindow::New1Click)
        ->setShortcut(QKeySequence::New);
    file->addAction("&Load Experiment...", this, &MainWindow::mnLoadExperimentClick)
        ->setShortcut(QKeySequence::Open);
    file->addAction("&Save Experiment..", this, &MainWindow::mnSaveExperimentClick)
        ->setShortcut(QKeySequence::Save);
    file->addSeparator();
    file->addAction("Export Records as CSV...", this, &MainWindow::ExportRecordsClick);
    file->addAction("Export Display as Image...", this, &MainWindow::ExportImageClick);
    file->addSeparator();
    file->addAction("&Print...", this, &MainWindow::Print1Click)->setShortcut(QKeySequence::Print);
    file->addAction("P&rint Setup...", this, &MainWindow::PrintSetup1Click);
    file->addSeparator();
    file->addAction("E&xit", this, &MainWindow::Exit1Click)->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction("Copy Readout", this, &MainWindow::CopyReadoutClick);
    edit->addAction("Copy Display", this, &MainWindow::CopyDisplayClick);

    QMenu* view = menuBar()->addMenu("&View");
    view->addAction("&Zoom In", this, &MainWindow::ZoomInOut1Click)
        ->setShortcut(QKeySequence::ZoomIn);
    ZoomOut1 = view->addAction("Zoom Out", this, &MainWindow::ZoomOut1Click);
    ZoomOut1->setShortcut(QKeySequence::ZoomOut);
    view->addSeparator();
    view->addAction("Experiment Log", this, &MainWindow::ExperimentLogClick);
    view->addSeparator();
    LargeDisplay1 = view->addAction("Large Display", this, &MainWindow::LargeDisplay1Click);
    ColourBlindSafe1 =
        view->addAction("Colour-Blind Safe Colours", this, &MainWindow::ColourBlindSafe1Click);
    for (QAction* option : {LargeDisplay1, ColourBlindSafe1})
        option->setCheckable(true);

    QMenu* drugs = menuBar()->addMenu("Drugs");
    for (const DrugRow& row : DrugTable)
        drugs->addAction(QString::fromLatin1(row.menuCaption), this,
                         [this, drug = row.code] { ApplyDrug(drug); });
    drugs->addSeparator();
    drugs->addAction("Remove All Drugs", this, &MainWindow::mnWashClick);

    menuBar()->addAction("Ions", this, &MainWindow::Ions1Click);

    QMenu* analysis = menuBar()->addMenu("&Analysis");
    analysis->addAction("&Quantal Analysis...", this, &MainWindow::QuantalAnalysis1Click);

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Contents", this, &MainWindow::Contents1Click)
        ->setShortcut(QKeySequence::HelpContents);
    help->addAction("&Search for Help On...", this, &MainWindow::SearchforHelpOn1Click);
    help->addAction("&How to Use Help", this, &MainWindow::HowtoUseHelp1Click);
    help->addAction("&About...", this, &MainWindow::About1Click);
}

void MainWindow::FormCreate() {
    view_.CaptionBase = std::string("The Virtual TAV V") + ProgramVersion + "a/32 : ";
    StimulusChanged();
    NewExperiment();
    if (!startedUp_)
        return;
    experiment_.TakeNormalModel();
    experiment_.setCursorMode(CursorMode::cmNone);
    view_.MouseIsDown = false;
    ScrollRecord->setMaximum(1);
    ScrollRecord->setMinimum(1);
    ScrollRecord->setValue(1);
    (void)experiment_.RequestRecordShown(AbandonReason::Repaint);
    ZoomOut1->trigger();
    setCaption(QString::fromStdString(view_.CaptionBase));
    view_.TimerBusy = false;
    view_.DoubleClicked = false;
}

void MainWindow::NewExperiment() {
    setCaption(QString::fromStdString(view_.CaptionBase));
    const FileResult made = experiment_.NewExperiment();
    if (FailedWith(made, FileFailure::WorkFileNotCreated)) {
        WorkFileLost();
        return;
    }
    startedUp_ = true;
    CursorMemo->setPlainText("\n");
    ShowIdentLine();
    RecordsChanged();
}

void MainWindow::WorkFileLost() {
    startedUp_ = false;
    Warn("Cannot open work file!");
    if (LoopTimer)
        LoopTimer->stop();
    closeDecided_ = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::Check(const FileResult& result) {
    // Other failures have been shown by the warning sink; the program carries on.
    if (FailedWith(result, FileFailure::WorkFileNotCreated))
        WorkFileLost();
}

void MainWindow::FormClose() {
    // A failed header write has been shown; the program ends anyway.
    if (keepUnsavedOnClose_)
        (void)experiment_.CloseKeepingUnsaved();
    else
        (void)experiment_.Close();
    if (LoopTimer)
        LoopTimer->stop();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing from the window's frame asks as Exit does.
    if (!closeDecided_ && experiment_.hasWorkFile() && !ConfirmExit()) {
        event->ignore();
        return;
    }
    closeDecided_ = true;
    RememberGeometry();
    FormClose();
    event->accept();
}

void MainWindow::New1Click() {
    if (!experiment_.WorkHeader().Unsaved || RunModal([&] {
            return prompts_.askYesNo(this, "Un-saved records will be lost! Proceed?",
                                     Prompts::Kind::Warning);
        })) {
        NewExperiment();
        (void)experiment_.RequestRecordShown(AbandonReason::Dialog);
    }
}

void MainWindow::Exit1Click() {
    if (!ConfirmExit())
        return;
    closeDecided_ = true;
    close();
}

bool MainWindow::ConfirmExit() {
    const bool unsaved = experiment_.WorkHeader().Unsaved;
    return RunModal([&] {
        return prompts_.askYesNo(
            this, unsaved ? "Un-saved records will be lost! Exit Program?" : "Exit Program?",
            unsaved ? Prompts::Kind::Warning : Prompts::Kind::Confirmation);
    });
}

void MainWindow::EndOnRequest() {
    closeDecided_ = true;
    keepUnsavedOnClose_ = true;
    close();
}

void MainWindow::FormResize() {
    const QWidget* client = centralWidget();
    const int displayLeft = RecordGroup->x() + RecordGroup->width() + 10;
    const int displayWidth = client->width() - displayLeft - 20;
    const int displayTop = edIdentLine->y() + edIdentLine->height() + 10;
    PlaybackGroup->move(displayLeft + (displayWidth - PlaybackGroup->width()) / 2,
                        client->height() - PlaybackGroup->height() - 20);
    const int displayHeight = PlaybackGroup->y() - displayTop - lbTMax->height() / 2;
    pbDisplay->setGeometry(displayLeft, displayTop, std::max(displayWidth, 1),
                           std::max(displayHeight, 1));
    experiment_.RequestRedraw();
}

int MainWindow::RunModal(const std::function<int()>& show) {
    (void)experiment_.AbandonSweep(AbandonReason::Dialog);
    const int result = show();
    pbDisplayPaint();
    return result;
}

QString MainWindow::ChooseFile(const QString& title, const QString& filter, const QString& suffix,
                               bool forSaving) {
    QString chosen;
    RunModal([&] {
        chosen = prompts_.chooseFile(this, title, filter, suffix, forSaving);
        return 0;
    });
    return chosen;
}

void MainWindow::Warn(const std::string& text) {
    RunModal([&] {
        prompts_.warn(this, QString::fromStdString(text));
        return 0;
    });
}

WarningSink MainWindow::warningSink() {
    return [this](const std::string& text) { Warn(text); };
}

void MainWindow::setCaption(const QString& text) {
    setWindowTitle(text);
}

void MainWindow::StimulusChanged() {
    experiment_.setStimulus(stimulusSettings());
}

StimulusSettings MainWindow::stimulusSettings() const {
    StimulusSettings stim;
    stim.mode = rbNerveStim->isChecked()    ? StimMode::Nerve
                : rbMuscleStim->isChecked() ? StimMode::Muscle
                                            : StimMode::None;
    stim.amplitudeText = WithPointDecimals(edAmplitude->text()).toStdString();
    stim.durationText = WithPointDecimals(edDuration->text()).toStdString();
    return stim;
}

Canvas& MainWindow::canvas() {
    return pbDisplay->canvas();
}

} // namespace tav
