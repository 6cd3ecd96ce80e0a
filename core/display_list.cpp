/*
 * Keeps the record numbers and drawing statuses of the display list. SelectForDisplay changes
 * which record is selected and appends new ones, ClearDisplayList empties the list, and
 * MarkDrawnForRedraw queues the drawn records again.
 */
#include "display_list.h"

namespace tav {

void ClearDisplayList(TDisplayList& list) {
    list.Redraw = true;
    list.RecordNum.fill(0);
    list.Status.fill(dsDrawn);
}

// One pass over every entry turns the previous Current into Former and marks the matching entry
// Current. If no match comes first, the pass claims the first zero entry instead. found stops only
// that appending; later entries are still scanned, so an earlier Current is demoted wherever it
// sits.
void SelectForDisplay(TDisplayList& list, int32_t current, bool autoErase) {
    if (autoErase)
        ClearDisplayList(list);
    bool found = false;
    for (int i = 0; i < DisplayListSize; ++i) {
        if (list.Status[i] == dsCurrent)
            list.Status[i] = dsFormer;
        if (list.RecordNum[i] == current) {
            list.Status[i] = dsCurrent;
            found = true;
        }
        if (!found && list.RecordNum[i] == 0) {
            list.RecordNum[i] = current;
            list.Status[i] = dsCurrent;
            found = true;
        }
    }
}

void MarkDrawnForRedraw(TDisplayList& list) {
    for (int i = 0; i < DisplayListSize; ++i)
        if (list.RecordNum[i] > 0 && list.Status[i] == dsDrawn)
            list.Status[i] = dsRedraw;
}

} // namespace tav
