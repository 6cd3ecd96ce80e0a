#include "quantal_analysis_window.h"

#include "experiment/analysis_report.h"
#include "experiment/output_files.h"
#include "print_output.h"
#include "prompts.h"
#include "quantal_charts.h"
#include "typed_decimals.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tav::gui::dialogs {

namespace {

QChartView* MakeChartView(const QString& name) {
    auto* view = new QChartView(new QChart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(360, 260);
    view->setAccessibleName(name);
    return view;
}

QString Number(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString("-");
}

} // namespace

QuantalAnalysisWindow::QuantalAnalysisWindow(QWidget* parent, Source source, Prompts& prompts)
    : QWidget(parent, Qt::Window), source_(std::move(source)), prompts_(prompts) {
    setWindowTitle("Quantal Analysis");
    setAccessibleName("Quantal Analysis");
    buildControls();
    resize(1000, 720);
}

void QuantalAnalysisWindow::buildControls() {
    auto* settingsRow = new QHBoxLayout;
    auto* recordsLabel = new QLabel("&Records:");
    edRecords = new QLineEdit;
    edRecords->setPlaceholderText("all, or a run such as 3-40");
    edRecords->setAccessibleName("Records to analyse");
    recordsLabel->setBuddy(edRecords);
    auto* thresholdLabel = new QLabel("Failure &threshold (mV):");
    edThreshold = new QLineEdit;
    edThreshold->setPlaceholderText("automatic");
    edThreshold->setAccessibleName("Failure threshold in mV");
    edThreshold->setMaximumWidth(110);
    thresholdLabel->setBuddy(edThreshold);
    ckCorrection = new QCheckBox("&Correct for non-linear summation");
    bAnalyse = new QPushButton("&Analyse");
    bExport = new QPushButton("&Export CSV...");
    bPrint = new QPushButton("&Print...");
    for (QWidget* w :
         std::initializer_list<QWidget*>{recordsLabel, edRecords, thresholdLabel, edThreshold,
                                         ckCorrection, bAnalyse, bExport, bPrint})
        settingsRow->addWidget(w);
    settingsRow->setStretchFactor(edRecords, 1);

    lbStatus = new QLabel;
    lbStatus->setWordWrap(true);
    lbStatus->setAccessibleName("Analysis status");
    meEstimates = new QPlainTextEdit;
    meEstimates->setReadOnly(true);
    meEstimates->setAccessibleName("Estimates of the mean quantal content");
    meEstimates->setFont(QFont("DejaVu Sans Mono", 9));
    meEstimates->setFixedHeight(QFontMetrics(meEstimates->font()).lineSpacing() * 7 + 12);
    meEstimates->setTabChangesFocus(true);

    tbRecords = new QTableWidget(0, 4);
    tbRecords->setHorizontalHeaderLabels({"Record", "EPP (mV)", "Failure", "Minis (mV)"});
    tbRecords->setAccessibleName("Measurements per record");
    tbRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbRecords->verticalHeader()->hide();
    tbRecords->horizontalHeader()->setStretchLastSection(true);
    tbRecords->setMinimumWidth(340);

    cvHistogram = MakeChartView("Amplitude histogram with the Poisson prediction");
    cvTimeCourse = MakeChartView("Amplitude by record");
    auto* charts = new QSplitter(Qt::Vertical);
    charts->addWidget(cvHistogram);
    charts->addWidget(cvTimeCourse);
    auto* body = new QSplitter(Qt::Horizontal);
    body->addWidget(tbRecords);
    body->addWidget(charts);
    body->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settingsRow);
    layout->addWidget(lbStatus);
    layout->addWidget(meEstimates);
    layout->addWidget(body, 1);

    connect(bAnalyse, &QPushButton::clicked, this, &QuantalAnalysisWindow::Analyse);
    connect(edRecords, &QLineEdit::returnPressed, this, &QuantalAnalysisWindow::Analyse);
    connect(edThreshold, &QLineEdit::returnPressed, this, &QuantalAnalysisWindow::Analyse);
    connect(ckCorrection, &QCheckBox::toggled, this, &QuantalAnalysisWindow::Analyse);
    connect(bExport, &QPushButton::clicked, this, &QuantalAnalysisWindow::ExportClick);
    connect(bPrint, &QPushButton::clicked, this, &QuantalAnalysisWindow::PrintClick);
}

QuantalSettings QuantalAnalysisWindow::settings() const {
    QuantalSettings s;
    bool ok = false;
    const double threshold = WithPointDecimals(edThreshold->text()).trimmed().toDouble(&ok);
    if (ok && std::isfinite(threshold) && threshold > 0)
        s.failureThresholdMv = threshold;
    s.correctNonLinearSummation = ckCorrection->isChecked();
    s.reversalMv = source_.reversalMv;
    return s;
}

void QuantalAnalysisWindow::Analyse() {
    const AnalysisRequest request{edRecords->text().toStdString(), settings()};
    AnalysisRun run = source_.analyse ? source_.analyse(request) : AnalysisRun{};
    analysis_ = std::move(run.analysis);
    showAnalysis(QString::fromStdString(run.status));
}

void QuantalAnalysisWindow::showAnalysis(const QString& status) {
    analysed_ = status;
    lbStatus->setText(status);
    meEstimates->setPlainText(QString::fromStdString(EstimatesText(analysis_)));
    fillTable();
    FillHistogramChart(*cvHistogram->chart(), analysis_);
    FillTimeCourseChart(*cvTimeCourse->chart(), analysis_,
                        source_.changes ? source_.changes() : std::vector<LogEntry>{});
}

void QuantalAnalysisWindow::fillTable() {
    tbRecords->setRowCount(static_cast<int>(analysis_.records.size()));
    int row = 0;
    for (const RecordMeasurement& r : analysis_.records) {
        QStringList minis;
        for (const MiniPotential& m : r.minis)
            minis << Number(m.amplitudeMv, 2);
        const QString failure = r.disturbed ? "left out" : r.failure ? "yes" : "no";
        const QString cells[] = {QString::number(r.record), Number(r.eppMv, 3), failure,
                                 minis.join(' ')};
        for (int c = 0; c < 4; ++c)
            tbRecords->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    tbRecords->resizeColumnsToContents();
}

void QuantalAnalysisWindow::ExportClick() {
    const QString path = prompts_.chooseFile(this, "Export Analysis as CSV",
                                             "CSV files (*.csv);;All files (*)", "csv", true);
    if (path.isEmpty())
        return;
    const std::string title =
        (source_.name ? source_.name() : QString("experiment")).toStdString() + ", " +
        analysed_.toStdString();
    const FileResult written = WriteOutputFile(path.toStdString(), AnalysisCsv(analysis_, title));
    const std::string problem = written ? std::string() : written.error().reason;
    if (problem.empty())
        lbStatus->setText("The analysis was saved as " + QDir::toNativeSeparators(path) + ".");
    else
        prompts_.warn(this, "The analysis could not be saved as " + QDir::toNativeSeparators(path) +
                                ": " + QString::fromStdString(problem) + ".");
}

void QuantalAnalysisWindow::PrintClick() {
    const QString folder = PdfFolder({});
    const QString path = ReservePdfFile(folder, QDateTime::currentDateTime());
    if (path.isEmpty()) {
        prompts_.warn(this, "The page could not be saved in " + QDir::toNativeSeparators(folder));
        return;
    }
    // Drawn into a hidden file beside the reserved name and put in place only once complete.
    const PdfFileWrite write = BeginPdfFile(path);
    bool printed = write.problem.isEmpty();
    if (printed) {
        const QPrinter chosen(QPrinter::HighResolution);
        const std::unique_ptr<QPrinter> pdf = MakePdfPrinter(chosen, write.temp);
        printed = DrawPage(*pdf);
        if (printed)
            printed = FinishPdfFile(write).isEmpty();
        else
            AbandonPdfFile(write);
    }
    if (printed) {
        lbStatus->setText("The analysis page was saved as " + QDir::toNativeSeparators(path) + ".");
    } else {
        QFile::remove(path);
        prompts_.warn(this, "The analysis page could not be printed.");
    }
}

bool QuantalAnalysisWindow::DrawPage(QPrinter& printer) {
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    const QRect page = painter.viewport();
    const int gap = page.height() / 40;
    painter.setFont(QFont("DejaVu Sans Mono", 8));
    const QString text = (source_.name ? source_.name() : QString()) + "\n" + analysed_ + "\n\n" +
                         meEstimates->toPlainText();
    const QRect textBox(page.left(), page.top(), page.width(), page.height() / 4);
    painter.drawText(textBox, Qt::TextWordWrap, text);
    const int chartHeight = (page.height() - textBox.height() - 2 * gap) / 2;
    QRect box(page.left(), textBox.bottom() + gap, page.width(), chartHeight);
    for (QChartView* view : {cvHistogram, cvTimeCourse}) {
        view->render(&painter, box);
        box.translate(0, chartHeight + gap);
    }
    return painter.end();
}

} // namespace tav::gui::dialogs
