// The quantal analysis window over the main window's records: the menu opens it over every
// record, a typed run narrows it, new sweeps reach it, and its table and estimates export.

#include "dialogs/quantal_analysis_window.h"
#include "gui_harness.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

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
    EXPECT_EQ(titles.indexOf("&Analysis"), titles.indexOf("Ions") + 1);

    h.experiment().Model().Ca.Cout = 0.5f;
    h.experiment().Model().Mg.Cout = 3.0f;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    for (int i = 0; i < 6; ++i)
        h.Sweep();
    h.trigger("Quantal Analysis...");
    QuantalAnalysisWindow& a = *h.part<AnalysisCommands>().analysisWindow();
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(a.tbRecords->rowCount(), 6);
    EXPECT_EQ(a.analysis().records.size(), 6u);
    EXPECT_TRUE(a.meEstimates->toPlainText().contains("direct"));
    EXPECT_EQ(a.cvHistogram->chart()->series().size() >= 1, true);

    a.edRecords->setText("2-4");
    a.Analyse();
    EXPECT_EQ(a.tbRecords->rowCount(), 3);
    EXPECT_EQ(a.tbRecords->item(0, 0)->text(), "2");

    a.edRecords->setText("40-50");
    a.Analyse();
    EXPECT_EQ(a.tbRecords->rowCount(), 0);
    EXPECT_TRUE(a.lbStatus->text().contains("names no records"))
        << a.lbStatus->text().toStdString();

    a.edRecords->clear();
    h.Sweep();
    EXPECT_EQ(a.tbRecords->rowCount(), 7) << "a new record reaches the open window";

    // A drug applied before record 8 is marked on the time course, between records 7 and 8.
    const auto markNamed = [&a](const QString& part) {
        for (QAbstractSeries* series : a.cvTimeCourse->chart()->series())
            if (series->name().contains(part))
                return static_cast<QLineSeries*>(series);
        return static_cast<QLineSeries*>(nullptr);
    };
    h.experiment().ApplyDrug(Drug::Tub, "2e-6");
    EXPECT_EQ(markNamed("ubocurarine"), nullptr) << "no record follows the change yet";
    h.Sweep();
    const QLineSeries* mark = markNamed("ubocurarine");
    ASSERT_NE(mark, nullptr);
    EXPECT_DOUBLE_EQ(mark->at(0).x(), 7.5);

    // Every control can be found by name.
    for (QWidget* c : std::initializer_list<QWidget*>{
             a.edRecords, a.edThreshold, a.ckCorrection, a.bAnalyse, a.bExport, a.bPrint,
             a.meEstimates, a.tbRecords, a.cvHistogram, a.cvTimeCourse, a.lbStatus}) {
        const QString name =
            c->accessibleName().isEmpty() ? c->property("text").toString() : c->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << c->metaObject()->className();
    }
}

TEST(AnalysisWindow, ExportWritesTheTableAndEstimatesOrSaysWhyNot) {
    QTemporaryDir dir;
    GuiHarness h;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    h.Sweep();
    h.Sweep();
    h.trigger("Quantal Analysis...");
    QuantalAnalysisWindow& a = *h.part<AnalysisCommands>().analysisWindow();

    const QString path = dir.filePath("analysis.csv");
    h.script->files.push_back(path);
    a.ExportClick();
    EXPECT_TRUE(h.script->warnings.empty());
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str().starts_with("# ")) << text.str();
    EXPECT_NE(text.str().find("\nrecord,epp_mV,failure,left_out,minis_mV\n1,"), std::string::npos);
    EXPECT_NE(text.str().find("\nestimate,m,se,formula\n"), std::string::npos);

    // A second export is headed by what was analysed, not by the news of the first export.
    const std::string heading = text.str().substr(0, text.str().find('\n'));
    EXPECT_NE(heading.find("Records 1 to 2 analysed (as measured)."), std::string::npos) << heading;
    const QString again = dir.filePath("again.csv");
    h.script->files.push_back(again);
    a.ExportClick();
    std::ifstream second(again.toStdString());
    std::string secondHeading;
    std::getline(second, secondHeading);
    EXPECT_EQ(secondHeading, heading);

    h.script->files.push_back(dir.path()); // a folder cannot be replaced
    a.ExportClick();
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].contains("it is a folder"))
        << h.script->warnings[0].toStdString();
}

// The analysis page goes to a dated PDF in the user's documents (here a scratch home), whole.
TEST(AnalysisWindow, PrintSavesTheWholePageAsAPdf) {
    QTemporaryDir home;
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    GuiHarness h;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    h.Sweep();
    h.trigger("Quantal Analysis...");
    QuantalAnalysisWindow& a = *h.part<AnalysisCommands>().analysisWindow();
    a.PrintClick();
    qputenv("HOME", realHome);

    EXPECT_TRUE(h.script->warnings.empty());
    const QStringList files = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString(); // no hidden file left beside
    EXPECT_TRUE(files[0].endsWith(".pdf"));
    EXPECT_TRUE(a.lbStatus->text().contains(files[0])) << a.lbStatus->text().toStdString();
    QFile pdf(home.filePath(files[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().trimmed().endsWith("%%EOF"));
}
