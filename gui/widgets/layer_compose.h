#pragma once

// One row of a picture composed from its layers: the trace's pixel where one is drawn (any
// alpha but zero), the background's elsewhere, XORed with the overlay's colour; always opaque.
// Four pixels at a time where the processor offers it, each pixel as the one-at-a-time rule gives.

#include <cstddef>
#include <cstdint>

namespace tav::gui::widgets {

void ComposeRow(const uint32_t* background, const uint32_t* traces, const uint32_t* overlay,
                uint32_t* out, size_t count);

} // namespace tav::gui::widgets
