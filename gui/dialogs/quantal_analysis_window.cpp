/*
 * Runs a quantal analysis over a chosen range of records as a background AnalysisJob and shows the
 * result as a status line, an estimates text, a per-record table and two charts. analyse() reads
 * the range and settings, replaces any running job and starts a timer; each tick shows the job's
 * progress until the job finishes, and then finishAnalysis takes the result and showAnalysis fills
 * the views and builds heading_. Export and Print are enabled only while a finished analysis is
 * shown, and they write a CSV file or a PDF page from heading_, the estimates text and the
 * rendered charts. Every callback in Source may be empty, and each use checks for that.
 */
#include "quantal_analysis_window.h"

#include "analysis/analysis_conditions.h"
#include "analysis/analysis_report.h"
#include "experiment/output_files.h"
#include "last_folder.h"
#include "measurement_table_model.h"
#include "quantal_charts.h"
#include "text_room.h"
#include "widgets/print_output.h"
#include "widgets/prompts.h"
#include "widgets/shown_text.h"
#include "widgets/typed_decimals.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tav::gui::dialogs {

using widgets::AbandonPdfFile;
using widgets::BeginPdfFile;
using widgets::FinishPdfFile;
using widgets::MakePdfPrinter;
using widgets::PdfFileWrite;
using widgets::PdfFinish;
using widgets::PdfFolder;
using widgets::Prompts;
using widgets::ReservePdfFile;
using widgets::WithPointDecimals;

namespace {

// Small enough that the table and a chart sit side by side in a window of MinimumWidth.
constexpr QSize ChartMinimum(340, 200);
// The records table's minimum width; together with ChartMinimum it keeps the table and a chart
// side by side.
constexpr int TableMinimumWidth = 180;

QChartView* MakeChartView(const QString& name) {
    auto* view = new QChartView(new QChart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(ChartMinimum);
    view->setAccessibleName(name);
    return view;
}

constexpr int PollMs = 50; // how often the window asks a running analysis how far it is

} // namespace

// prompts_ is kept as a reference, so the Prompts object must outlive this window.
QuantalAnalysisWindow::QuantalAnalysisWindow(QWidget* parent, Source source, Prompts& prompts)
    : QWidget(parent, Qt::Window), source_(std::move(source)), prompts_(prompts) {
    setWindowTitle("Quantal Analysis");
    setAccessibleName("Quantal Analysis");
    buildControls();
    buildKeys();
    setMinimumWidth(MinimumWidth);
    resize(1000, 720);
}

QuantalAnalysisWindow::~QuantalAnalysisWindow() = default; // the job stops and its thread ends

void QuantalAnalysisWindow::buildControls() {
    // Two rows, so that the settings fit a narrow window: what is analysed, then how.
    auto* settingsRows = new QGridLayout;
    // The "&" makes Alt+R a mnemonic, and setBuddy sends it to the records box.
    auto* recordsLabel = new QLabel("&Records:");
    recordsEdit_ = new QLineEdit;
    recordsEdit_->setPlaceholderText("all, or a run such as 3-40");
    recordsEdit_->setAccessibleName("Records to analyse");
    recordsLabel->setBuddy(recordsEdit_);
    auto* thresholdLabel = new QLabel("Failure &threshold (mV):");
    thresholdEdit_ = new QLineEdit;
    thresholdEdit_->setPlaceholderText("automatic");
    thresholdEdit_->setAccessibleName("Failure threshold in mV");
    thresholdEdit_->setMaximumWidth(110);
    thresholdLabel->setBuddy(thresholdEdit_);
    correctionCheck_ = new QCheckBox("&Correct for non-linear summation");
    analyseButton_ = new QPushButton("&Analyse");
    exportButton_ = new QPushButton("&Export CSV...");
    printButton_ = new QPushButton("&Print...");
    settingsRows->addWidget(recordsLabel, 0, 0);
    settingsRows->addWidget(recordsEdit_, 0, 1);
    settingsRows->addWidget(thresholdLabel, 0, 2);
    settingsRows->addWidget(thresholdEdit_, 0, 3);
    settingsRows->addWidget(correctionCheck_, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {analyseButton_, exportButton_, printButton_})
        buttons->addWidget(b);
    // Export and Print start disabled; only showAnalysis enables them.
    enableOutput(false); // until an analysis has been shown
    settingsRows->addLayout(buttons, 1, 2, 1, 2);
    settingsRows->setColumnStretch(1, 1);

    auto* progressRow = new QHBoxLayout;
    progressBar_ = new QProgressBar;
    // A range of 0..1000 matches the job's permille() values.
    progressBar_->setRange(0, 1000);
    progressBar_->setAccessibleName("Analysis progress");
    cancelButton_ = new QPushButton("Ca&ncel");
    progressRow->addWidget(progressBar_, 1);
    progressRow->addWidget(cancelButton_);
    progressBar_->hide();
    cancelButton_->hide();
    // The timer is only created here; analyse() starts it and stopAnalysis stops it.
    poll_ = new QTimer(this);
    poll_->setInterval(PollMs);

    statusLabel_ = new QLabel;
    statusLabel_->setTextFormat(Qt::PlainText); // it names files
    statusLabel_->setWordWrap(true);
    statusLabel_->setAccessibleName("Analysis status");
    estimatesMemo_ = new QPlainTextEdit;
    estimatesMemo_->setReadOnly(true);
    estimatesMemo_->setAccessibleName("Estimates of the mean quantal content");
    estimatesMemo_->setFont(QFont("DejaVu Sans Mono", 9));
    KeepLinesFor(*estimatesMemo_, 7, Room::Exactly);
    estimatesMemo_->setTabChangesFocus(true);

    table_ = new MeasurementTableModel(this);
    recordsTable_ = new QTableView;
    recordsTable_->setModel(table_);
    recordsTable_->setAccessibleName("Measurements per record");
    // The table is read-only; it shows the measurements and cannot change them.
    recordsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordsTable_->verticalHeader()->hide();
    recordsTable_->horizontalHeader()->setStretchLastSection(true);
    recordsTable_->setMinimumWidth(TableMinimumWidth);
    // The table scrolls sideways; its columns do not widen the window, and in a narrow window
    // the charts keep the width their axes need.
    recordsTable_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    histogramChart_ = MakeChartView("Amplitude histogram with the Poisson prediction");
    timeCourseChart_ = MakeChartView("Amplitude by record");
    auto* charts = new QSplitter(Qt::Vertical);
    charts->addWidget(histogramChart_);
    charts->addWidget(timeCourseChart_);
    auto* body = new QSplitter(Qt::Horizontal);
    body->addWidget(recordsTable_);
    body->addWidget(charts);
    // When there is room, the charts column grows twice as much as the table.
    body->setStretchFactor(1, 2);
    // Neither splitter can squeeze a pane to nothing.
    body->setChildrenCollapsible(false);
    charts->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settingsRows);
    layout->addLayout(progressRow);
    layout->addWidget(statusLabel_);
    layout->addWidget(estimatesMemo_);
    layout->addWidget(body, 1);

    connect(analyseButton_, &QPushButton::clicked, this, &QuantalAnalysisWindow::analyse);
    // Return in either edit box, or toggling the correction check box, runs the analysis again at
    // once, just like the Analyse button.
    connect(recordsEdit_, &QLineEdit::returnPressed, this, &QuantalAnalysisWindow::analyse);
    connect(thresholdEdit_, &QLineEdit::returnPressed, this, &QuantalAnalysisWindow::analyse);
    connect(correctionCheck_, &QCheckBox::toggled, this, &QuantalAnalysisWindow::analyse);
    connect(exportButton_, &QPushButton::clicked, this, &QuantalAnalysisWindow::exportCsv);
    connect(printButton_, &QPushButton::clicked, this, &QuantalAnalysisWindow::printPage);
    connect(cancelButton_, &QPushButton::clicked, this, &QuantalAnalysisWindow::cancelAnalysis);
    connect(poll_, &QTimer::timeout, this, &QuantalAnalysisWindow::showProgress);
}

// F5 records a sweep, as it does in the main window; the analysis follows the new record.
void QuantalAnalysisWindow::buildKeys() {
    auto* sweep = new QAction("Do Sweep", this);
    sweep->setShortcut(QKeySequence(Qt::Key_F5));
    // WindowShortcut makes F5 work only while this window is active.
    sweep->setShortcutContext(Qt::WindowShortcut);
    connect(sweep, &QAction::triggered, this, [this] {
        // Without a sweep callback, F5 does nothing.
        if (source_.sweep)
            source_.sweep();
    });
    addAction(sweep);
}

// The threshold is taken only when the text parses as a finite number above zero; "", "abc", "0"
// or "-1" leave the setting at its default (the box's placeholder says "automatic").
QuantalSettings QuantalAnalysisWindow::settings() const {
    QuantalSettings s;
    bool ok = false;
    const double threshold = WithPointDecimals(thresholdEdit_->text()).trimmed().toDouble(&ok);
    if (ok && std::isfinite(threshold) && threshold > 0)
        s.failureThresholdMv = threshold;
    s.correctNonLinearSummation = correctionCheck_->isChecked();
    s.reversalMv = source_.reversalMv;
    // The minis the bath's spontaneous rate leads one to expect, to say how many were found.
    s.expectedMinisPerRecord = source_.expectedMinisPerRecord ? source_.expectedMinisPerRecord()
                                                              : NormalExpectedMinisPerRecord();
    // True exactly when no rate callback was given, that is, when the normal-bath figure above was
    // used.
    s.expectedInNormalBath = !source_.expectedMinisPerRecord;
    return s;
}

// stopAnalysis first, so that at most one job exists and a new request replaces a running one.
void QuantalAnalysisWindow::analyse() {
    stopAnalysis();
    // With no recordCount callback the count is 0, which leads to the status path below.
    const int32_t count = source_.recordCount ? source_.recordCount() : 0;
    // request_ is kept as a member because the status, the cancel path and the heading all read it
    // later.
    request_ = AnalysisRequest{recordsEdit_->text().toStdString(), settings()};
    const AnalysisRequest& request = request_;
    const std::optional<RecordRange> range = ParseRecordRange(request.recordsText, count);
    // No records, an unreadable range or no record source: no job starts, and AnalysisStatus words
    // the reason, with the parsed range when there is one.
    if (count == 0 || !range || !source_.records) {
        AnalysisRun nothing;
        nothing.range = range;
        showNothing(QString::fromStdString(AnalysisStatus(request, nothing, count)));
        return;
    }
    // The job gets the records, the request and the range; from here the timer polls it.
    job_ = std::make_unique<AnalysisJob>(source_.records(), request, *range);
    statusLabel_->setText(
        QString("Analysing records %1 to %2...").arg(range->first).arg(range->last));
    progressBar_->setValue(0);
    progressBar_->show();
    cancelButton_->show();
    enableOutput(false); // they would give the analysis being replaced
    poll_->start();
}

// Without a running job there is nothing to cancel, and the shown analysis stays.
void QuantalAnalysisWindow::cancelAnalysis() {
    if (job_ == nullptr)
        return;
    stopAnalysis();
    // The stored request takes the settings as they stand now, while the shown analysis is
    // cleared.
    request_.settings = settings();
    showNothing("The analysis was cancelled: press Analyse to measure the records.");
}

// Resets the analysis to an empty one and draws the table and both charts from it, so no stale
// result stays visible, and disables export and print.
void QuantalAnalysisWindow::showNothing(const QString& status) {
    analysis_ = QuantalAnalysis{};
    heading_.clear();
    statusLabel_->setText(status);
    estimatesMemo_->clear();
    table_->show(&analysis_);
    FillHistogramChart(*histogramChart_->chart(), analysis_);
    FillTimeCourseChart(*timeCourseChart_->chart(), analysis_, {}, timeCourseChart_->width());
    enableOutput(false);
}

void QuantalAnalysisWindow::enableOutput(bool enabled) {
    for (QPushButton* b : {exportButton_, printButton_})
        b->setEnabled(enabled);
}

// Polls every 5 ms on the calling thread until the job reports it is finished, then shows the
// result as the timer would.
void QuantalAnalysisWindow::waitForAnalysis() {
    while (job_ != nullptr && !job_->finished())
        QThread::msleep(5);
    if (job_ != nullptr)
        finishAnalysis();
}

// Closed or hidden by the program or the user (not minimised with the main window): the
// analysis stops, as no one is looking at it.
void QuantalAnalysisWindow::hideEvent(QHideEvent* event) {
    // Only hides the program causes count; a spontaneous hide, such as minimising, leaves the job
    // running.
    if (job_ != nullptr && !event->spontaneous())
        cancelAnalysis();
    QWidget::hideEvent(event);
}

void QuantalAnalysisWindow::stopAnalysis() {
    poll_->stop();
    job_.reset(); // asks the thread to stop and waits for it: at most one record
    progressBar_->hide();
    cancelButton_->hide();
}

// Runs on each timer tick: a finished job is shown, otherwise the bar moves to the job's permille.
void QuantalAnalysisWindow::showProgress() {
    if (job_ == nullptr)
        return;
    if (job_->finished())
        finishAnalysis();
    else
        progressBar_->setValue(job_->permille());
}

void QuantalAnalysisWindow::finishAnalysis() {
    // The result and the histogram are taken from job_ before stopAnalysis, because stopAnalysis
    // destroys the job.
    AnalysisRun run = job_->take();
    analysis_ = std::move(run.analysis);
    const HistogramData histogram = job_->histogram();
    stopAnalysis();
    showAnalysis(QString::fromStdString(run.status), &histogram);
}

// heading_ is the conditions of the request and analysis, with the experiment's name, or
// "experiment" when there is no name callback, inserted as the first line; the CSV and the printed
// page both start with it.
void QuantalAnalysisWindow::showAnalysis(const QString& status, const HistogramData* histogram) {
    heading_ = AnalysisConditions(request_, analysis_,
                                  source_.bath ? source_.bath() : std::vector<std::string>{});
    heading_.insert(heading_.begin(),
                    (source_.name ? source_.name() : QString("experiment")).toStdString());
    statusLabel_->setText(status);
    estimatesMemo_->setPlainText(QString::fromStdString(EstimatesText(analysis_)));
    table_->show(&analysis_);
    recordsTable_->resizeColumnsToContents();
    // The histogram comes from the job when one is given, and is otherwise computed here from the
    // analysis.
    FillHistogramChart(*histogramChart_->chart(), analysis_,
                       histogram != nullptr ? *histogram : MakeHistogram(analysis_));
    // The log's changes are passed to the time course chart, and an empty list is passed when
    // there is no changes callback.
    FillTimeCourseChart(*timeCourseChart_->chart(), analysis_,
                        source_.changes ? source_.changes() : std::vector<LogEntry>{},
                        timeCourseChart_->width());
    enableOutput(true);
}

void QuantalAnalysisWindow::exportCsv() {
    // An empty path means the user cancelled the file choice, and nothing is written.
    const QString path =
        prompts_.chooseFile(this, "Export Analysis as CSV", "CSV files (*.csv);;All files (*)",
                            "csv", true, LastFolder());
    if (path.isEmpty())
        return;
    RememberFolderOf(path);
    const FileResult written =
        WriteOutputFile(QFile::encodeName(path).toStdString(), AnalysisCsv(analysis_, heading_));
    const QString where = QDir::toNativeSeparators(path);
    const QString problem = written ? QString() : QString::fromStdString(written.error().reason);
    // Three outcomes: nothing saved; the file was written and replaced, but WriteOutputFile
    // reports it as not confirmed on disk; or success, which is only shown in the status line.
    if (!written && !written.error().replaced)
        prompts_.warn(this, "The analysis could not be saved as " + where + ": " + problem + ".");
    else if (!written)
        prompts_.warn(this, "The analysis was saved as " + where +
                                ", but it is not confirmed on disk: " + problem + ".");
    else
        statusLabel_->setText(widgets::ShownText("The analysis was saved as " + where + "."));
}

void QuantalAnalysisWindow::printPage() {
    const QString folder = PdfFolder({});
    // An empty result means no file name could be reserved in the folder, and the user is warned.
    const QString path = ReservePdfFile(folder, QDateTime::currentDateTime());
    if (path.isEmpty()) {
        prompts_.warn(this, "The page could not be saved in " + QDir::toNativeSeparators(folder));
        return;
    }
    // Drawn into a hidden file beside the reserved name and put in place only once complete.
    const QString where = QDir::toNativeSeparators(path);
    const PdfFileWrite write = BeginPdfFile(path);
    // The result starts as "not in place", carrying BeginPdfFile's problem, so a failed start
    // reaches the warning below.
    PdfFinish finished{false, write.problem};
    if (write.problem.isEmpty()) {
        const QPrinter chosen(QPrinter::HighResolution);
        // A high-resolution QPrinter serves as the template for the PDF printer, which writes into
        // the hidden temporary file.
        const std::unique_ptr<QPrinter> pdf = MakePdfPrinter(chosen, write.temp);
        if (drawPage(*pdf)) {
            finished = FinishPdfFile(write);
        } else {
            AbandonPdfFile(write);
            finished.problem = "it could not be drawn";
        }
    }
    if (!finished.inPlace) {
        // After any failure, the reserved name is removed as well, so no empty or partial page is
        // left under it.
        QFile::remove(path); // the name reserved for the page
        prompts_.warn(this, "The analysis page could not be saved as " + where + ": " +
                                finished.problem + ".");
    } else if (!finished.problem.isEmpty()) {
        prompts_.warn(this, "The analysis page was saved as " + where +
                                ", but it is not confirmed on disk: " + finished.problem +
                                ". It may be lost if the computer stops now.");
    } else {
        statusLabel_->setText(widgets::ShownText("The analysis page was saved as " + where + "."));
    }
}

// Returns false when the painter cannot start on the printer; otherwise it returns whether the
// painting ended successfully.
bool QuantalAnalysisWindow::drawPage(QPrinter& printer) {
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    const QRect page = painter.viewport();
    const int gap = page.height() / 40;
    painter.setFont(QFont("DejaVu Sans Mono", 8));
    QStringList heading;
    for (const std::string& line : heading_)
        heading << QString::fromStdString(line);
    const QString text = heading.join('\n') + "\n\n" + estimatesMemo_->toPlainText();
    // A quarter of the page, more where the heading and notes need it, up to half.
    const QRect room(page.left(), page.top(), page.width(), page.height() / 2);
    // The text is measured word-wrapped within the top half of the page.
    const int textHeight = painter.boundingRect(room, Qt::TextWordWrap, text).height();
    const QRect textBox(page.left(), page.top(), page.width(),
                        std::clamp(textHeight, page.height() / 4, room.height()));
    painter.drawText(textBox, Qt::TextWordWrap, text);
    // The two charts split what is left after the text and two gaps: (4000 - 1000 - 2*100) / 2 =
    // 1400 pixels each.
    const int chartHeight = (page.height() - textBox.height() - 2 * gap) / 2;
    QRect box(page.left(), textBox.bottom() + gap, page.width(), chartHeight);
    for (QChartView* view : {histogramChart_, timeCourseChart_}) {
        // Each chart view is rendered into its box, and the box then moves down by one chart
        // height plus a gap.
        view->render(&painter, box);
        box.translate(0, chartHeight + gap);
    }
    return painter.end();
}

} // namespace tav::gui::dialogs
