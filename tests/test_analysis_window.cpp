// The quantal analysis window over the main window's records: the menu opens it over every
// record, a typed run narrows it, new sweeps reach it, and its table and estimates export.

#include "beside_placement.h"
#include "dialogs/quantal_analysis_window.h"
#include "dialogs/quantal_charts.h"
#include "experiment/experiment_state.h"
#include "file_size_limit.h"
#include "gui_harness.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

int Rows(const QuantalAnalysisWindow& a) {
    return FindControl<QTableView>(a, "Measurements per record").model()->rowCount();
}

// `sweeps` records of nerve stimuli, then the analysis window opened and its analysis finished.
QuantalAnalysisWindow& AnalysedAfterNerveSweeps(GuiHarness& h, int sweeps) {
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    for (int i = 0; i < sweeps; ++i)
        h.Sweep();
    h.trigger("Quantal Analysis...");
    QuantalAnalysisWindow& a = *h.part<AnalysisCommands>().analysisWindow();
    a.waitForAnalysis();
    return a;
}

// HOME in a scratch folder while it lives, so that a page goes to no real Documents folder.
class ScratchHome {
public:
    ScratchHome() : real_(qgetenv("HOME")) { qputenv("HOME", folder_.path().toLocal8Bit()); }
    ~ScratchHome() { qputenv("HOME", real_); }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
    [[nodiscard]] QString path() const { return folder_.path(); }
    [[nodiscard]] QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QByteArray real_;
};

QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    return titles;
}

} // namespace

TEST(AnalysisWindow, MeasuresTheRecordsAndFollowsNewSweeps) {
    GuiHarness h;
    MainWindow& w = *h.window;
    const QStringList titles = MenuTitles(w.menuBar());
    ASSERT_GE(titles.indexOf("&Analysis"), 0);
    EXPECT_EQ(titles.indexOf("&Analysis"), titles.indexOf("&Ions") + 1);

    ModelOf(h.experiment()).Ca.Cout = 0.5f;
    ModelOf(h.experiment()).Mg.Cout = 3.0f;
    QuantalAnalysisWindow& a = AnalysedAfterNerveSweeps(h, 6);
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(Rows(a), 6);
    EXPECT_EQ(a.analysis().records.size(), 6u);
    EXPECT_TRUE(FindControl<QPlainTextEdit>(a, "Estimates of the mean quantal content")
                    .toPlainText()
                    .contains("direct"));
    EXPECT_EQ(FindControl<QChartView>(a, "Amplitude histogram with the Poisson prediction")
                      .chart()
                      ->series()
                      .size() >= 1,
              true);

    FindControl<QLineEdit>(a, "Records to analyse").setText("2-4");
    a.analyse();
    a.waitForAnalysis();
    EXPECT_EQ(Rows(a), 3);
    EXPECT_EQ(FindControl<QTableView>(a, "Measurements per record")
                  .model()
                  ->index(0, 0)
                  .data()
                  .toString(),
              "2");

    FindControl<QLineEdit>(a, "Records to analyse").setText("40-50");
    a.analyse();
    EXPECT_EQ(Rows(a), 0);
    EXPECT_TRUE(FindControl<QLabel>(a, "Analysis status").text().contains("names no records"))
        << FindControl<QLabel>(a, "Analysis status").text().toStdString();

    FindControl<QLineEdit>(a, "Records to analyse").clear();
    h.Sweep();
    a.waitForAnalysis();
    EXPECT_EQ(Rows(a), 7) << "a new record reaches the open window";

    // A drug applied before record 8 is marked on the time course, between records 7 and 8.
    const auto markNamed = [&a](const QString& part) {
        for (QAbstractSeries* series :
             FindControl<QChartView>(a, "Amplitude by record").chart()->series())
            if (series->name().contains(part))
                return static_cast<QLineSeries*>(series);
        return static_cast<QLineSeries*>(nullptr);
    };
    h.experiment().ApplyDrug(Drug::Tub, "2e-6");
    EXPECT_EQ(markNamed("ubocurarine"), nullptr) << "no record follows the change yet";
    h.Sweep();
    a.waitForAnalysis();
    const QLineSeries* mark = markNamed("ubocurarine");
    ASSERT_NE(mark, nullptr);
    EXPECT_DOUBLE_EQ(mark->at(0).x(), 7.5);

    // Every control can be found by name.
    for (QWidget* c : std::initializer_list<QWidget*>{
             &FindControl<QLineEdit>(a, "Records to analyse"),
             &FindControl<QLineEdit>(a, "Failure threshold in mV"),
             &FindControl<QCheckBox>(a, "Correct for non-linear summation"),
             &FindControl<QPushButton>(a, "Analyse"), &FindControl<QPushButton>(a, "Export CSV..."),
             &FindControl<QPushButton>(a, "Print..."), &FindControl<QPushButton>(a, "Cancel"),
             &FindControl<QProgressBar>(a, "Analysis progress"),
             &FindControl<QPlainTextEdit>(a, "Estimates of the mean quantal content"),
             &FindControl<QTableView>(a, "Measurements per record"),
             &FindControl<QChartView>(a, "Amplitude histogram with the Poisson prediction"),
             &FindControl<QChartView>(a, "Amplitude by record"),
             &FindControl<QLabel>(a, "Analysis status")}) {
        const QString name =
            c->accessibleName().isEmpty() ? c->property("text").toString() : c->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << c->metaObject()->className();
    }
}

TEST(AnalysisWindow, ExportWritesTheTableAndEstimatesOrSaysWhyNot) {
    QTemporaryDir dir;
    GuiHarness h;
    QuantalAnalysisWindow& a = AnalysedAfterNerveSweeps(h, 2);

    const QString path = dir.filePath("analysis.csv");
    h.script->files.push_back(path);
    a.exportCsv();
    EXPECT_TRUE(h.script->warnings.empty());
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str().starts_with("# ")) << text.str();
    EXPECT_NE(text.str().find("\nrecord,epp_mV,failure,left_out,action_potential,latency_ms,rise_"
                              "ms,decay_ms,minis_mV\n1,"),
              std::string::npos);
    EXPECT_NE(text.str().find("\nestimate,m,se,formula\n"), std::string::npos);

    // A second export is headed by what was analysed, not by the news of the first export.
    const std::string heading = text.str().substr(0, text.str().find("\nrecord,"));
    EXPECT_NE(heading.find("\n# records analysed: 1 to 2 (2 records"), std::string::npos)
        << heading;
    const QString again = dir.filePath("again.csv");
    h.script->files.push_back(again);
    a.exportCsv();
    std::ifstream second(again.toStdString());
    std::stringstream secondText;
    secondText << second.rdbuf();
    EXPECT_TRUE(secondText.str().starts_with(heading + "\nrecord,")) << secondText.str();

    h.script->files.push_back(dir.path()); // a folder cannot be replaced
    a.exportCsv();
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].contains("it is a folder"))
        << h.script->warnings[0].toStdString();
}

// The analysis page goes to a dated PDF in the user's documents (here a scratch home), whole.
TEST(AnalysisWindow, PrintSavesTheWholePageAsAPdf) {
    const ScratchHome home;
    GuiHarness h;
    QuantalAnalysisWindow& a = AnalysedAfterNerveSweeps(h, 1);
    a.printPage();

    EXPECT_TRUE(h.script->warnings.empty());
    const QStringList files = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString(); // no hidden file left beside
    EXPECT_TRUE(files[0].endsWith(".pdf"));
    EXPECT_TRUE(FindControl<QLabel>(a, "Analysis status").text().contains(files[0]))
        << FindControl<QLabel>(a, "Analysis status").text().toStdString();
    QFile pdf(home.filePath(files[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().trimmed().endsWith("%%EOF"));
}

TEST(AnalysisWindow, AFailedPrintGivesItsReasonAndLeavesNoFile) {
    const ScratchHome home;
    GuiHarness h;
    QuantalAnalysisWindow& a = AnalysedAfterNerveSweeps(h, 1);
    {
        const FileSizeLimit limit(2000); // writes beyond 2000 bytes fail, as on a full disk
        ASSERT_TRUE(limit.active());
        a.printPage();
    }
    ASSERT_EQ(h.script->warnings.size(), 1u);
    const QString& told = h.script->warnings[0];
    EXPECT_TRUE(told.startsWith("The analysis page could not be saved as " +
                                QDir::toNativeSeparators(home.path())))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(": the file was not written completely (is the disk full?)."))
        << told.toStdString();
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The analysis runs beside the window: Cancel, a new analysis, hiding or closing the window while
// it runs stop it, and what was stopped never shows afterwards.
TEST(AnalysisWindow, ARunningAnalysisStopsCleanlyAndLeavesNoStaleResult) {
    GuiHarness h;
    QuantalAnalysisWindow& a = AnalysedAfterNerveSweeps(h, 5);
    ASSERT_EQ(Rows(a), 5);

    a.analyse();
    EXPECT_TRUE(a.analysing());
    EXPECT_TRUE(FindControl<QPushButton>(a, "Cancel").isVisibleTo(&a));
    EXPECT_FALSE(FindControl<QPushButton>(a, "Export CSV...").isEnabled())
        << "nothing to export until the analysis has finished";
    a.cancelAnalysis();
    EXPECT_FALSE(a.analysing());
    EXPECT_FALSE(FindControl<QPushButton>(a, "Cancel").isVisibleTo(&a));
    QElapsedTimer waited; // long enough for the window to poll a few times
    waited.start();
    while (waited.elapsed() < 150)
        QCoreApplication::processEvents();
    EXPECT_EQ(Rows(a), 0) << "nothing of the cancelled analysis or the one before it shows";
    EXPECT_TRUE(a.analysis().records.empty());
    EXPECT_TRUE(FindControl<QLabel>(a, "Analysis status").text().contains("cancelled"))
        << FindControl<QLabel>(a, "Analysis status").text().toStdString();
    EXPECT_TRUE(FindControl<QPlainTextEdit>(a, "Estimates of the mean quantal content")
                    .toPlainText()
                    .isEmpty())
        << "no report of zeros";
    EXPECT_FALSE(FindControl<QPushButton>(a, "Export CSV...").isEnabled())
        << "nothing to export after Cancel";
    EXPECT_FALSE(FindControl<QPushButton>(a, "Print...").isEnabled())
        << "nothing to print after Cancel";
    EXPECT_TRUE(a.heading().empty());

    // A run that names no records offers nothing to export either; a finished one does again.
    FindControl<QLineEdit>(a, "Records to analyse").setText("40-50");
    a.analyse();
    EXPECT_FALSE(a.analysing());
    EXPECT_FALSE(FindControl<QPushButton>(a, "Export CSV...").isEnabled());
    EXPECT_FALSE(FindControl<QPushButton>(a, "Print...").isEnabled());
    FindControl<QLineEdit>(a, "Records to analyse").clear();
    a.analyse();
    a.waitForAnalysis();
    EXPECT_TRUE(FindControl<QPushButton>(a, "Export CSV...").isEnabled());
    EXPECT_TRUE(FindControl<QPushButton>(a, "Print...").isEnabled());

    a.analyse(); // replaced at once by a narrower one: only the second shows
    FindControl<QLineEdit>(a, "Records to analyse").setText("2-3");
    a.analyse();
    a.waitForAnalysis();
    EXPECT_EQ(Rows(a), 2);
    EXPECT_TRUE(FindControl<QLabel>(a, "Analysis status").text().contains("Records 2 to 3"))
        << FindControl<QLabel>(a, "Analysis status").text().toStdString();

    a.analyse();
    a.close();
    EXPECT_FALSE(a.analysing()) << "closing the window stops its analysis";
    a.show();
    a.analyse(); // still running when the main window and its experiment go
}

// Every record lies between the lowest and highest point drawn for its kind at its column, and
// no more than six points a column are drawn.
TEST(AnalysisCharts, ThinnedRecordsCoverEveryRecord) {
    QuantalAnalysis a;
    const int n = 10007;
    for (int i = 0; i < n; ++i) {
        RecordMeasurement r;
        r.record = i + 1;
        r.eppMv = std::sin(i * 0.37) * 3 + (i % 97 == 0 ? 40 : 0);
        r.failure = r.eppMv < 0.2;
        r.disturbed = i % 31 == 0;
        a.records.push_back(r);
    }
    const int width = 300;
    const std::vector<size_t> shown = ThinnedRecords(a, width);
    EXPECT_LE(shown.size(), 6u * width);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    for (size_t c = 0; c < width; ++c) {
        const size_t begin = n * c / width, end = n * (c + 1) / width;
        for (size_t i = begin; i < end; ++i) {
            const auto kind = [&](size_t k) {
                return std::pair(a.records[k].disturbed, a.records[k].failure);
            };
            double low = INFINITY, high = -INFINITY;
            for (const size_t k : shown)
                if (k >= begin && k < end && kind(k) == kind(i)) {
                    low = std::min(low, a.records[k].eppMv);
                    high = std::max(high, a.records[k].eppMv);
                }
            ASSERT_GE(a.records[i].eppMv, low) << i;
            ASSERT_LE(a.records[i].eppMv, high) << i;
        }
    }
    EXPECT_EQ(ThinnedRecords(a, 20000).size(), static_cast<size_t>(n)) << "all when they fit";
}

TEST(AnalysisCharts, PoissonPredictionIsRecordsPerBinAndTicksAreRound) {
    // 1000 records at m = 0.1: about 905 failures near zero, the rest near one quantum.
    QuantalAnalysis a;
    for (int i = 0; i < 1000; ++i) {
        RecordMeasurement r;
        r.record = i + 1;
        r.eppMv = i % 10 == 0 ? 2.0 + 0.01 * (i % 7) : 0.01 * (i % 5) - 0.02;
        r.failure = r.eppMv < 1;
        a.records.push_back(r);
    }
    a.meppMeanMv = 2.0;
    a.meppSpreadMv = 0.1;
    a.meppCount = 100;
    a.noiseMv = 0.03;
    a.estimates.direct.made = true;
    a.estimates.direct.m = 0.1;
    const HistogramData h = MakeHistogram(a);
    ASSERT_EQ(h.predicted.size(), h.counts.size());
    // Below half a quantum the prediction holds the records expected to fail, as the bars do.
    double predictedFailures = 0, failures = 0, total = 0;
    for (size_t b = 0; b < h.counts.size(); ++b) {
        total += h.predicted[b];
        if (h.edges[b + 1] <= 1) {
            predictedFailures += h.predicted[b];
            failures += h.counts[b];
        }
    }
    EXPECT_EQ(failures, 900);
    EXPECT_NEAR(predictedFailures, 1000 * std::exp(-0.1), 1);
    EXPECT_NEAR(total, 1000, 10);

    const struct {
        double span, step;
    } steps[] = {{0.43, 0.5}, {8.75, 10}, {43.8, 50}, {0.2, 0.2}, {1.7, 2}, {2.2, 2.5}, {0, 1}};
    for (const auto& s : steps)
        EXPECT_DOUBLE_EQ(RoundStep(s.span), s.step) << s.span;
}

namespace {

// The analysis window's own F5: the sweep key of the window it is in.
QAction* SweepKeyOf(QWidget& window) {
    for (QAction* a : window.actions())
        if (a->shortcut() == QKeySequence(Qt::Key_F5) && a->shortcutContext() == Qt::WindowShortcut)
            return a;
    return nullptr;
}

std::string ReadText(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(AnalysisWindow, F5InItRecordsASweepThatTheAnalysisFollows) {
    GuiHarness h;
    QuantalAnalysisWindow& a = AnalysedAfterNerveSweeps(h, 1);
    QAction* f5 = SweepKeyOf(a);
    ASSERT_NE(f5, nullptr);

    f5->trigger();
    EXPECT_FALSE(h.control<QAbstractButton>("Do Sweep").isEnabled()) << "the sweep has begun";
    f5->trigger(); // while it runs, as the main window's F5, nothing more
    h.RunUntilIdle();
    a.waitForAnalysis();
    EXPECT_EQ(h.experiment().NumRecords(), 2);
    EXPECT_EQ(Rows(a), 2);
}

TEST(AnalysisWindow, ExportAndPageAreHeadedByTheConditionsNeverAStatus) {
    QTemporaryDir dir;
    GuiHarness h;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    h.experiment().ApplyDrug(Drug::Tub, "2e-7");
    ModelOf(h.experiment()).Ca.Cout = 0.5f; // set directly: not in the memo
    h.Sweep();
    h.Sweep();
    h.Sweep();
    h.trigger("Quantal Analysis...");
    QuantalAnalysisWindow& a = *h.part<AnalysisCommands>().analysisWindow();
    FindControl<QLineEdit>(a, "Failure threshold in mV").setText("0.75");
    FindControl<QCheckBox>(a, "Correct for non-linear summation")
        .setChecked(true); // analyses again
    a.waitForAnalysis();

    const QString path = dir.filePath("conditions.csv");
    h.script->files.push_back(path);
    a.exportCsv();
    const std::string csv = ReadText(path);
    const std::string heading = csv.substr(0, csv.find("\nrecord,"));
    const std::string caption = h.window->windowTitle().toStdString();
    EXPECT_TRUE(heading.starts_with("# " + caption + "\n# records analysed: 1 to 3 (3 records"))
        << heading;
    for (const char* line :
         {"\n# failure threshold: 0.750 mV (set by the user)\n",
          "\n# correction for non-linear summation: on\n", "\n# bath: Tub= 2E-7M"})
        EXPECT_NE(heading.find(line), std::string::npos) << line << " in\n" << heading;
    EXPECT_NE(heading.find("\n# mean MEPP: "), std::string::npos) << heading;
    EXPECT_EQ(heading.find("analysed ("), std::string::npos) << "no status line: " << heading;

    // The page has the same heading; the news of the export is not in it.
    EXPECT_TRUE(FindControl<QLabel>(a, "Analysis status").text().contains("saved as"));
    QStringList lines;
    for (const std::string& line : a.heading())
        lines << QString::fromStdString("# " + line);
    EXPECT_EQ(lines.join('\n').toStdString(), heading);

    FindControl<QLineEdit>(a, "Failure threshold in mV").clear();
    FindControl<QCheckBox>(a, "Correct for non-linear summation").setChecked(false);
    a.waitForAnalysis();
    const std::vector<std::string>& fromData = a.heading();
    ASSERT_GE(fromData.size(), 5u);
    EXPECT_TRUE(fromData[2].starts_with("failure threshold: ")) << fromData[2];
    EXPECT_NE(fromData[2].find("(from the data"), std::string::npos) << fromData[2];
    EXPECT_EQ(fromData[3], "correction for non-linear summation: off");
}

TEST(AnalysisWindow, FitsBesideTheMainWindowOnAScreen1280PixelsWide) {
    GuiHarness h;
    h.trigger("Quantal Analysis...");
    QuantalAnalysisWindow& a = *h.part<AnalysisCommands>().analysisWindow();
    a.waitForAnalysis();
    a.resize(1, 600);
    QCoreApplication::processEvents();
    EXPECT_LE(a.width(), 1280 - h.window->width());
    EXPECT_LE(a.layout()->totalMinimumSize().width(), a.width());
    // At that width every control lies whole within the window.
    for (QWidget* c : std::initializer_list<QWidget*>{
             &FindControl<QLineEdit>(a, "Records to analyse"),
             &FindControl<QLineEdit>(a, "Failure threshold in mV"),
             &FindControl<QCheckBox>(a, "Correct for non-linear summation"),
             &FindControl<QPushButton>(a, "Analyse"), &FindControl<QPushButton>(a, "Export CSV..."),
             &FindControl<QPushButton>(a, "Print..."),
             &FindControl<QTableView>(a, "Measurements per record"),
             &FindControl<QChartView>(a, "Amplitude histogram with the Poisson prediction")})
        EXPECT_TRUE(a.rect().contains(QRect(c->mapTo(&a, QPoint()), c->size())))
            << c->metaObject()->className() << " " << c->accessibleName().toStdString();
}

TEST(AnalysisWindowPlace, BesideTheMainWindowWhereThereIsRoomElseOverIt) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize wanted(1000, 720);
    const int minimum = QuantalAnalysisWindow::MinimumWidth;

    // The main window at the left edge: the analysis fills the rest of the screen's width.
    const QRect left(0, 40, 636, 485);
    EXPECT_EQ(PlaceBeside(left, screen, wanted, minimum), QRect(636, 40, 644, 720));
    // At the right edge: on its left.
    const QRect right(644, 0, 636, 485);
    EXPECT_EQ(PlaceBeside(right, screen, wanted, minimum), QRect(0, 0, 644, 720));
    // A wide screen: the wanted size beside it.
    EXPECT_EQ(PlaceBeside(left, QRect(0, 0, 1920, 1080), wanted, minimum),
              QRect(636, 40, 1000, 720));

    // Centred, with no room on either side: over it, within the screen.
    const QRect centred(322, 270, 636, 485);
    for (const QRect& s : {screen, QRect(0, 0, 800, 600)}) {
        const QRect over = PlaceBeside(centred.intersected(s), s, wanted, minimum);
        EXPECT_TRUE(s.contains(over)) << over.x() << "," << over.y();
        EXPECT_TRUE(over.intersects(centred));
    }
}
