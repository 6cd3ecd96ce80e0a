/*
 * Keeps which records the display shows and how each is to be drawn. Record number 0 marks a free
 * slot. SelectForDisplay, after an optional clear, makes the chosen record current and demotes the
 * previous one to Former. MarkDrawnForRedraw flags every drawn entry to be drawn again.
 */
#include "display_list.h"

namespace tav {

void ClearDisplayList(TDisplayList& list) {
    list.Redraw = true;
    list.RecordNum.fill(0);
    list.Status.fill(DisplayStatus::Drawn);
}

void SelectForDisplay(TDisplayList& list, int32_t current, bool autoErase) {
    if (autoErase)
        ClearDisplayList(list);
    bool found = false;
    // One pass both demotes the old current record and places the new one, taking the first free
    // slot when the record is not yet listed. On a full list the record is not added.
    for (int i = 0; i < DisplayListSize; ++i) {
        if (list.Status[i] == DisplayStatus::Current)
            list.Status[i] = DisplayStatus::Former;
        if (list.RecordNum[i] == current) {
            list.Status[i] = DisplayStatus::Current;
            found = true;
        }
        if (!found && list.RecordNum[i] == 0) {
            list.RecordNum[i] = current;
            list.Status[i] = DisplayStatus::Current;
            found = true;
        }
    }
}

void MarkDrawnForRedraw(TDisplayList& list) {
    for (int i = 0; i < DisplayListSize; ++i)
        if (list.RecordNum[i] > 0 && list.Status[i] == DisplayStatus::Drawn)
            list.Status[i] = DisplayStatus::Redraw;
}

} // namespace tav
