#pragma once

// The program's experiment state after start-up, driven without a window: the model and its
// random generator, the work header, the channels, the analysis block and the sample buffer.
// Drugs and ions are applied as their dialogs apply typed text, and each sweep is computed,
// committed and read back as the window's sweep cycle does it.

#include "files/data_file.h"
#include "model/deviates.h"
#include "model/model_parameters.h"
#include "model/stimulus.h"
#include "record_image.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tavsim {

class SimulatedSession {
public:
    // A fresh experiment with the generator at its start state.
    explicit SimulatedSession(tav::WarningSink sink);

    // The drug dialog's "OK" with `text` typed for the drug (see FindDrug).
    void ApplyDrug(tav::TDrug tav::TModelParameters::*drug, const std::string& text);

    // The ion dialog opened, the given boxes (in DialogIons order) typed over, "OK" pressed.
    // Boxes left alone hold what the dialog showed: " %.1f mM" of the present value.
    void ApplyIons(const std::array<std::optional<std::string>, 5>& typed);

    // One press of "Do Sweep" through to the commit and the display of the new record. Returns
    // the record as saving the experiment would write it; valid until the next sweep.
    [[nodiscard]] const RecordImage& DoSweep(const tav::StimulusSettings& stimulus);

    // What saving writes as the header: the work header (with the record count so far) and the
    // channels.
    [[nodiscard]] const tav::TFileHeader& WorkHeader() const { return workHeader_; }
    [[nodiscard]] const tav::TChannels& Channels() const { return channels_; }
    [[nodiscard]] const tav::TModelParameters& Model() const { return model_; }

private:
    tav::WarningSink sink_;
    tav::TModelParameters model_;
    tav::RandomGenerator rng_;
    tav::TFileHeader workHeader_;
    tav::TChannels channels_{};
    tav::TAnalysisBlock analysisBlock_;
    std::vector<int16_t> sampleBuffer_;
    std::string recordIdentText_ = " "; // the record ident box
    std::optional<RecordImage> image_;
};

} // namespace tavsim
