#include "work_file_recovery.h"

#include "main_window.h"

#include <QDateTime>
#include <QLocale>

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

// Loads the file into a fresh experiment; true when it was loaded.
bool OpenLeftOver(MainWindow& window, LeftOverWorkFile& file) {
    const FileResult taken = window.experiment().Recover(file.path(), file.records());
    if (FailedWith(taken, FileFailure::NotLoaded) ||
        FailedWith(taken, FileFailure::WorkFileNotCreated)) {
        window.Check(taken);
        return false;
    }
    window.ShowLoadedExperiment(QString::fromStdString(window.view().CaptionBase));
    // The records are safe in the new work file only once its header counts them.
    if (taken)
        (void)file.remove(); // one that cannot be removed is offered again at a later start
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
    std::vector<LeftOverWorkFile> files = Experiment::LeftOverWorkFiles(directory);
    bool opened = false;
    for (LeftOverWorkFile& file : files) {
        if (!window.experiment().hasWorkFile())
            return; // the window has closed meanwhile
        if (file.records() == 0) {
            (void)file.remove(); // nothing was recorded in it
            continue;
        }
        if (opened)
            continue;
        const Prompts::Recovery answer =
            window.prompts().askRecovery(&window, RecoveryQuestion(file));
        window.pbDisplayPaint();
        if (!window.experiment().hasWorkFile())
            return;
        if (answer == Prompts::Recovery::Open)
            opened = OpenLeftOver(window, file);
        else if (answer == Prompts::Recovery::Delete && ConfirmDelete(window, file))
            (void)file.remove();
    }
}

} // namespace tav
