#pragma once

#include <string>

namespace tav {

enum class StimMode { None, Nerve, Muscle };

// The stimulus controls as the simulation reads them: the mode at every step, the two texts
// (nA and ms, with units or words around the number) at every sweep start.
struct StimulusSettings {
    StimMode mode = StimMode::None;
    std::string amplitudeText = " 5 nA";
    std::string durationText = " 2 ms";

    bool operator==(const StimulusSettings&) const = default;
};

} // namespace tav
