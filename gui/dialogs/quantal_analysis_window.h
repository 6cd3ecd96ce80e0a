#pragma once

// The quantal analysis window: measures the experiment's records (all, or a typed run) and sets
// the three estimates of the mean quantal content side by side, with the amplitude histogram and
// the amplitudes by record. It stays open beside the main window and follows the experiment.

#include "experiment/analysis_run.h"
#include "experiment/experiment_log.h"
#include "experiment/quantal_analysis.h"

#include <QWidget>

#include <functional>
#include <string>

class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableWidget;

namespace tav::gui {
struct Prompts;
}

namespace tav::gui::dialogs {

class QuantalAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // What the window reads: the experiment's record count, a run of its records, and the
    // experiment's name for exports.
    struct Source {
        // Runs the analysis over the experiment's records (RunAnalysis).
        std::function<AnalysisRun(const AnalysisRequest&)> analyse;
        std::function<QString()> name;
        std::function<std::vector<LogEntry>()> changes; // the experiment log's changes
        double reversalMv = 0; // the end-plate channel's reversal potential
    };
    QuantalAnalysisWindow(QWidget* parent, Source source, Prompts& prompts);

    // Measures the records again with the settings shown (after a sweep, a load, a new
    // experiment, or a changed setting).
    void Analyse();
    void ExportClick();
    void PrintClick();

    [[nodiscard]] const QuantalAnalysis& analysis() const { return analysis_; }

    QLineEdit* edRecords = nullptr;
    QLineEdit* edThreshold = nullptr;
    QCheckBox* ckCorrection = nullptr;
    QPushButton* bAnalyse = nullptr;
    QPushButton* bExport = nullptr;
    QPushButton* bPrint = nullptr;
    QLabel* lbStatus = nullptr;
    QPlainTextEdit* meEstimates = nullptr;
    QTableWidget* tbRecords = nullptr;
    QChartView* cvHistogram = nullptr;
    QChartView* cvTimeCourse = nullptr;

private:
    void buildControls();
    void showAnalysis(const QString& status);
    void fillTable();
    [[nodiscard]] QuantalSettings settings() const;
    // The analysis page (the status, the estimates and both charts); false when it failed.
    bool DrawPage(QPrinter& printer);

    Source source_;
    Prompts& prompts_;
    QuantalAnalysis analysis_;
    // What the last analysis measured ("Records 1 to 6 analysed (as measured)."): the heading of
    // the exported table and the printed page, whatever the status line says since.
    QString analysed_;
};

} // namespace tav::gui::dialogs
