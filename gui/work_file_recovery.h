#pragma once

// At start-up: offering the records of work files that a copy of the program left behind when it
// ended without closing (a crash or a kill).

#include "experiment/experiment.h"

#include <filesystem>
#include <functional>

namespace tav::gui {

class ModalRunner;

// Asks, for each left-over work file in `directory` (see files/left_over_work_files.h), whether
// to open it as the experiment, delete it or leave it for a later start.
// - Open loads it as Load Experiment does, but its records count as unsaved (they are in no
//   experiment file), and the caption names no file. The left-over file is removed once the new
//   work file holds all its records and its header; otherwise it stays.
// - Delete asks once more before the records go.
// - Once one file has been opened the others are left for a later start, since opening another
//   would replace it; files holding no records are removed without a question.
// True when one was opened as the experiment; `failed` handles a file that could not be.
bool OfferLeftOverWorkFiles(Experiment& experiment, ModalRunner& modal,
                            const std::filesystem::path& directory,
                            const std::function<void(const FileResult&)>& failed);

} // namespace tav::gui
