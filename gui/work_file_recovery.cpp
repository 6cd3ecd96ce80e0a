#include "work_file_recovery.h"

#include "files/experiment_file.h"
#include "files/left_over_work_files.h"
#include "main_window.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QScrollBar>

#include <algorithm>

namespace tav {

namespace {

QString RecordsText(int32_t records) {
    return records == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(records);
}

QString RecoveryQuestion(const LeftOverWorkFile& file) {
    const QString changed =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(file.lastChanged())),
                           QLocale::ShortFormat);
    return QStringLiteral("A copy of TAV that ended without closing left a work file with %1, "
                          "last changed %2.\n\nOpen it as the experiment, delete it, or leave "
                          "it for later?")
        .arg(RecordsText(file.records()), changed);
}

WarningSink WindowWarnings(MainWindow& window) {
    return [&window](const std::string& text) {
        window.prompts().warn(&window, QString::fromStdString(text));
        window.pbDisplayPaint();
    };
}

// Loads the file into a fresh experiment; true when it was loaded.
bool OpenLeftOver(MainWindow& window, LeftOverWorkFile& file) {
    ProgramState& s = window.state();
    const WarningSink sink = WindowWarnings(window);
    const LoadResult loaded = LoadExperiment(file.path(), s.WorkHeader, s.Channels, s.AnalysisBlock,
                                             s.SampleBuffer, sink, [&window] {
                                                 window.NewExperiment();
                                                 return window.startedUp();
                                             });
    if (!loaded.loaded)
        return false;
    window.ScrollRecord->setMaximum(std::max(s.WorkHeader.NumRecords, 1));
    window.ScrollRecord->setMinimum(1);
    window.ScrollRecord->setValue(1);
    s.LoopState = lsShowRecord;
    window.ZoomOut1->trigger();
    s.WorkHeader.Unsaved = loaded.records > 0;
    // The records are safe in the new work file only once its header counts them.
    if (WriteFileHeader(s.WorkHeader, s.Channels, sink) && loaded.records >= file.records())
        file.remove();
    return true;
}

bool ConfirmDelete(MainWindow& window, const LeftOverWorkFile& file) {
    const bool yes = window.prompts().askYesNo(
        &window, RecordsText(file.records()) + QStringLiteral(" will be lost! Delete the file?"),
        Prompts::Kind::Warning);
    window.pbDisplayPaint();
    return yes;
}

} // namespace

void OfferLeftOverWorkFiles(MainWindow& window, const std::filesystem::path& directory) {
    std::vector<LeftOverWorkFile> files = FindLeftOverWorkFiles(directory);
    bool opened = false;
    for (LeftOverWorkFile& file : files) {
        if (window.state().WorkHeader.FileHandle == nullptr)
            return; // the window has closed meanwhile
        if (file.records() == 0) {
            file.remove(); // nothing was recorded in it
            continue;
        }
        if (opened)
            continue;
        const Prompts::Recovery answer =
            window.prompts().askRecovery(&window, RecoveryQuestion(file));
        window.pbDisplayPaint();
        if (window.state().WorkHeader.FileHandle == nullptr)
            return;
        if (answer == Prompts::Recovery::Open)
            opened = OpenLeftOver(window, file);
        else if (answer == Prompts::Recovery::Delete && ConfirmDelete(window, file))
            file.remove();
    }
}

} // namespace tav
