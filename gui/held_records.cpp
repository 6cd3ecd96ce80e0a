/*
 * Warns and returns true while a save or load holds the records. The file is shown with native
 * separators, and the wording depends on the kind of copy.
 */
#include "held_records.h"

#include "modal_runner.h"

#include <QDir>
#include <QFile>

namespace tav::gui {

bool RefusedWhileRecordsHeld(const Experiment& experiment, ModalRunner& modal) {
    const std::optional<Experiment::HeldRecords>& held = experiment.HeldFor();
    if (!held)
        return false;
    const QString file =
        QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(held->file)));
    modal.warn(held->kind == RecordsCopy::Kind::Save
                   ? "Please wait until the experiment is saved to " + file + "."
                   : "Please wait until " + file + " is loaded.");
    return true;
}

} // namespace tav::gui
