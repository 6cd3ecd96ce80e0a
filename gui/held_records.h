#pragma once

// While a save or a load copies the records beside the window, every command that would change
// the records, the preparation or the log is refused with a message that says what to wait for.

#include "experiment/experiment.h"

namespace tav::gui {

class ModalRunner;

// True, and the student told why, while the experiment's records are held by a copy.
bool RefusedWhileRecordsHeld(const Experiment& experiment, ModalRunner& modal);

} // namespace tav::gui
