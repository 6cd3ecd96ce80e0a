/*
 * Removes left-over work files that hold no records without asking, and offers the first one that
 * holds records through the recovery question, run through ModalRunner. The experiment's work file
 * is checked before each file and again after each answer, and the loop stops once it is gone.
 * After one file has been opened, later files holding records are skipped, and files holding no
 * records are still removed.
 */
#include "work_file_recovery.h"

#include "modal_runner.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace tav::gui {

using widgets::Prompts;

namespace {

QString RecordsText(int32_t records) {
    // For example, 1 gives "1 record", 3 gives "3 records" and 0 gives "0 records".
    return records == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(records);
}

QString RecoveryQuestion(const LeftOverWorkFile& file) {
    // lastChanged is read as seconds since the epoch and shown in the locale's short date and time
    // format.
    const QString changed =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(file.lastChanged())),
                           QLocale::ShortFormat);
    return QStringLiteral("A copy of TAV that ended without closing left a work file with %1, "
                          "last changed %2.\n\nOpen it as the experiment, delete it, or leave "
                          "it for later?")
        .arg(RecordsText(file.records()), changed);
}

// Loads the file into a fresh experiment; true when it was loaded.
bool OpenLeftOver(Experiment& experiment, LeftOverWorkFile& file,
                  const std::function<void(const FileResult&)>& failed) {
    const FileResult taken = experiment.Recover(file.path(), file.records());
    // Only these two failures go to `failed` and count as not opened; any other result leaves the
    // experiment loaded and returns true.
    if (FailedWith(taken, FileFailure::NotLoaded) ||
        FailedWith(taken, FileFailure::WorkFileNotCreated)) {
        failed(taken);
        return false;
    }
    // The records are safe in the new work file only once its header counts them.
    if (taken)
        (void)file.remove(); // one that cannot be removed is offered again at a later start
    return true;
}

bool ConfirmDelete(ModalRunner& modal, const LeftOverWorkFile& file) {
    return modal.ask(RecordsText(file.records()) +
                         QStringLiteral(" will be lost! Delete the file?"),
                     Prompts::Kind::Warning);
}

} // namespace

bool OfferLeftOverWorkFiles(Experiment& experiment, ModalRunner& modal,
                            const std::filesystem::path& directory,
                            const std::function<void(const FileResult&)>& failed) {
    std::vector<LeftOverWorkFile> files = Experiment::LeftOverWorkFiles(directory);
    bool opened = false;
    for (LeftOverWorkFile& file : files) {
        if (!experiment.hasWorkFile())
            return opened; // the window has closed meanwhile
        if (file.records() == 0) {
            (void)file.remove(); // nothing was recorded in it
            continue;
        }
        // This check comes after the empty-file removal, so files with no records are still
        // removed once one file is open.
        if (opened)
            continue;
        // Starts as Later, so the file is left alone unless the question gives another answer.
        Prompts::Recovery answer = Prompts::Recovery::Later;
        modal.run([&] {
            answer = modal.prompts().askRecovery(modal.window(), RecoveryQuestion(file));
            return 0;
        });
        if (!experiment.hasWorkFile())
            return opened;
        // A Delete answered No at the confirmation leaves the file for a later start, like Later.
        if (answer == Prompts::Recovery::Open)
            opened = OpenLeftOver(experiment, file, failed);
        else if (answer == Prompts::Recovery::Delete && ConfirmDelete(modal, file))
            (void)file.remove();
    }
    return opened;
}

} // namespace tav::gui
