#pragma once

// Which stored records are on the display and what still has to be drawn.

#include <array>
#include <cstdint>

namespace tav {

constexpr int DisplayListSize = 201;

// What a listed record still needs: nothing (drawn), drawing as the selected record (current),
// drawing as an overlay (former), or drawing again after an erase (redraw).
enum class DisplayStatus : uint8_t { Drawn, Current, Former, Redraw };

struct TDisplayList {
    std::array<int32_t, DisplayListSize> RecordNum{}; // filled from 0; 0 ends the list
    bool Redraw = false;                              // erase and draw every listed record
    std::array<DisplayStatus, DisplayListSize> Status{};
    int32_t Current = 0; // record drawn last as the selected one
};

// Empties the list and asks for a full redraw.
void ClearDisplayList(TDisplayList& list);

// Marks `current` as the selected record: the former one becomes an overlay, and a record not
// yet listed is appended at the first free entry (nothing is added once all entries are taken).
// With auto erase the list is emptied first.
void SelectForDisplay(TDisplayList& list, int32_t current, bool autoErase);

// Before a full redraw: every drawn entry is to be drawn again.
void MarkDrawnForRedraw(TDisplayList& list);

} // namespace tav
