#pragma once

// What the experiment tells of its records and its preparation, as plain values.

#include "base/ion_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

// One channel as the records hold it: its name and units, the scale of a stored count, the
// display's zero level (the readout's reference) and where its samples lie in a record.
struct ChannelCalibration {
    std::string name;
    std::string units;
    double unitsPerCount = 0;
    int32_t zeroLevel = 0; // counts
    int32_t place = 0;     // the channel's sample of group g lies at g * channels + place
    double readScale = 0;  // the scale of the record last read; 0 before any was read
};

// The record last read into the sample buffer: its number and its label, padded as stored.
struct RecordRead {
    int32_t number = 0;
    std::string label;
};

// A record read from the work file into a value of its own: its samples as the sample buffer
// holds a record, the channels' calibration with the scale of this record, its sampling
// interval (s) and its number. `read` is false when the record could not be read whole (the samples
// are what arrived).
struct RecordValues {
    std::vector<int16_t> samples;
    std::array<ChannelCalibration, 2> channels{};
    double interval = 0;
    int32_t number = 0; // as the record's block stores it
    bool read = false;
};

// An ion's concentrations in the bath and the fibre (mmol/l).
struct IonLevels {
    float external = 0;
    float internal = 0;
};

// The five ions in the ion table's order.
struct BathIons {
    std::array<IonLevels, IonTable.size()> levels{};

    [[nodiscard]] const IonLevels& operator[](Ion ion) const { return levels[IndexOf(ion)]; }
};

// What the last sweep released: the quanta of the nerve stimulus (0 without one) and the
// spontaneous quanta.
struct SweepQuanta {
    double evoked = 0;
    int32_t spontaneous = 0;
};

} // namespace tav
