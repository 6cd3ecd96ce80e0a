#pragma once

// Records as the analysis reads them: one at a time, by their place in a run, so that only one
// record's samples are held at once however many records the run has.

#include "record_measurement.h"

#include <cstdint>

namespace tav {

// One record's trace with the sampling interval stored with it.
struct SampledTrace {
    RecordTrace trace;
    double dtMs = 0; // as stored: not yet checked
};

class TraceSource {
public:
    virtual ~TraceSource() = default;
    // How many records the run holds.
    [[nodiscard]] virtual int32_t size() const = 0;
    // Reads the run's record `index` (0..size()-1) into `out`, whose samples stay valid until the
    // next read. False when the record cannot be read; `out.trace.record` still names it.
    [[nodiscard]] virtual bool read(int32_t index, SampledTrace& out) = 0;
};

} // namespace tav
