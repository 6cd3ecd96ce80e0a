#include "display_description.h"
#include "experiment_state.h"

#include "text/text_numbers.h"
#include "text/text_trim.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tav {

namespace {

struct Peak {
    int32_t index = -1;
    int16_t sample = std::numeric_limits<int16_t>::min();
};

// The highest sample of channel `channel` (the last such sample when it recurs, none in an
// empty buffer). Channels are interleaved highest first, as the file keeps them.
Peak PeakOf(const Experiment& e, int32_t channel) {
    const auto samples = e.SampleBuffer();
    Peak peak;
    for (int32_t j = 0; j < WorkHeaderOf(e).NumSamples; ++j) {
        const size_t position = SamplePosition(WorkHeaderOf(e), ChannelsOf(e), channel, j);
        if (position >= samples.size())
            break;
        const int16_t v = samples[position];
        if (peak.index < 0 || v > peak.sample)
            peak = {j, v};
    }
    return peak;
}

// "46.8 mV at 1.93 ms" for sample `sample` at index `index` of channel 0, timed from `zeroTime`.
std::string ValueAt(const Experiment& e, int32_t index, int32_t zeroTime, int16_t sample) {
    const TChannel& ch0 = ChannelsOf(e)[0];
    const long double value = (static_cast<long double>(sample) - ch0.ADCZero) * ch0.ADCScale;
    const long double ms =
        static_cast<long double>(index - zeroTime) * AnalysisBlockOf(e).dt * 1000.0L;
    return FormatText("%.1f ", {value}) + std::string(TrimPadding(ch0.Units)) +
           FormatText(" at %.2f ms", {ms});
}

} // namespace

std::string DescribeDisplay(const Experiment& e, CursorIndexes cursors) {
    const int32_t records = e.NumRecords();
    if (records < 1)
        return "No records";
    std::string text =
        FormatText("Record %d of %d", {1.0L * WorkHeaderOf(e).CurrentRecord, 1.0L * records});
    const std::string label(TrimPadding(AnalysisBlockOf(e).Ident));
    if (!label.empty())
        text += ", " + label;
    const Peak peak = PeakOf(e, 0);
    if (peak.index >= 0)
        text += ", peak " + ValueAt(e, peak.index, cursors.zeroTime, peak.sample);
    const int64_t cursor = int64_t{cursors.readout} * e.NumChannels() + e.NumChannels() - 1;
    const auto samples = e.SampleBuffer();
    if (cursor >= 0 && static_cast<size_t>(cursor) < samples.size())
        text += ", cursor " +
                ValueAt(e, cursors.readout, cursors.zeroTime, samples[static_cast<size_t>(cursor)]);
    return text;
}

} // namespace tav
