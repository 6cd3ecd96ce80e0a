#pragma once

// The hidden files that a save killed half-way leaves beside its target (replacement_file.h):
// removed the next time that target is saved, so that a large experiment's copy does not stay
// behind unseen.

#include "replacement_file.h"

namespace tav {

// Removes, in the folder of `plan`'s hidden file, every file that a save of the same target made
// under its hidden name (the plan's pattern with its six letters or digits in place of
// "XXXXXX") and left there: only regular files of the user's own, never a link, a folder or any
// other name, and never the hidden file of a save that runs now (a save holds a lock on its
// hidden file until it is renamed into place). Call it before CreateHiddenFile, while the
// pattern still ends in "XXXXXX". Files that cannot be removed are left alone.
void RemoveLeftOverHiddenFiles(const ReplacementPlan& plan);

} // namespace tav
