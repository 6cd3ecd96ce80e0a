#pragma once

// The quantal analysis window: measures the experiment's records (all, or a typed run) and sets
// the three estimates of the mean quantal content side by side, with the amplitude histogram and
// the amplitudes by record. It stays open beside the main window and follows the experiment.
//
// The records are measured on a thread of the analysis's own (analysis_job.h) while a progress
// bar shows how far it is; Cancel, a new analysis, hiding or closing the window stop it, and a
// stopped analysis shows nothing rather than a result of other settings. Export and Print are
// offered only while a finished analysis of records is shown.

#include "analysis/quantal_analysis.h"
#include "analysis_job.h"
#include "experiment/experiment_log.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace tav::gui::widgets {
struct Prompts;
}

namespace tav::gui::dialogs {

class MeasurementTableModel;

class QuantalAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // What the window reads: the experiment's record count, the data file holding its records,
    // and the experiment's name for exports.
    struct Source {
        std::function<int32_t()> recordCount;
        std::function<RecordsSource()> records;
        std::function<QString()> name;
        std::function<std::vector<LogEntry>()> changes; // the experiment log's changes
        // The bath now, as the drug and ion memo writes it, for the heading of an analysis.
        std::function<std::vector<std::string>()> bath;
        // Asks the main window for a sweep, as its F5 does (F5 in this window).
        std::function<void()> sweep;
        double reversalMv = 0; // the end-plate channel's reversal potential
        // The minis a record is expected to hold in the bath now; empty: a normal bath's.
        std::function<double()> expectedMinisPerRecord;
    };
    QuantalAnalysisWindow(QWidget* parent, Source source, widgets::Prompts& prompts);
    // The narrowest the window can be: it fits beside the main window on a screen 1280 pixels
    // wide.
    static constexpr int MinimumWidth = 600;
    ~QuantalAnalysisWindow() override;

    // Starts measuring the records again with the settings shown (after a sweep, a load, a new
    // experiment, or a changed setting), stopping an analysis still running.
    void analyse();
    // Stops the running analysis; the window then shows no result, and offers no export or page.
    void cancelAnalysis();
    // Waits for the running analysis and shows it (for a caller that needs the result now).
    void waitForAnalysis();
    [[nodiscard]] bool analysing() const { return job_ != nullptr; }
    // Asks for a file and writes the analysis shown there as CSV.
    void exportCsv();
    // Saves the analysis page (heading, estimates, charts) as a PDF in the documents folder.
    void printPage();

    [[nodiscard]] const QuantalAnalysis& analysis() const { return analysis_; }
    // The lines above the exported table and the printed page: the experiment's name, then what
    // the analysis shown was made of (AnalysisConditions).
    [[nodiscard]] const std::vector<std::string>& heading() const { return heading_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void buildKeys();
    // Shows analysis_ with `status`; its histogram is made here unless given.
    void showAnalysis(const QString& status, const HistogramData* histogram = nullptr);
    // No analysis: the status alone, an empty table and charts, Export and Print disabled.
    void showNothing(const QString& status);
    void enableOutput(bool enabled);
    void showProgress();
    void finishAnalysis();
    void stopAnalysis();
    [[nodiscard]] QuantalSettings settings() const;
    // The analysis page (the heading, the estimates and both charts); false when it failed.
    bool drawPage(QPrinter& printer);

    Source source_;
    QLineEdit* recordsEdit_ = nullptr;
    QLineEdit* thresholdEdit_ = nullptr;
    QCheckBox* correctionCheck_ = nullptr;
    QPushButton* analyseButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPlainTextEdit* estimatesMemo_ = nullptr;
    QTableView* recordsTable_ = nullptr;
    QChartView* histogramChart_ = nullptr;
    QChartView* timeCourseChart_ = nullptr;
    widgets::Prompts& prompts_;
    QuantalAnalysis analysis_;
    // What the analysis shown was made of (the experiment's name, then AnalysisConditions): the
    // heading of the exported table and the printed page, whatever the status line says since.
    std::vector<std::string> heading_;
    AnalysisRequest request_; // the settings of the analysis running or shown
    MeasurementTableModel* table_ = nullptr;
    std::unique_ptr<AnalysisJob> job_; // the analysis running, if any
    QTimer* poll_ = nullptr;           // asks the running analysis how far it is
};

} // namespace tav::gui::dialogs
