#include "simulated_session.h"

#include "files/new_experiment.h"
#include "model/concentrations.h"
#include "model/sweep.h"
#include "preparation_names.h"
#include "text_numbers.h"
#include "tool_error.h"

namespace tavsim {

SimulatedSession::SimulatedSession(tav::WarningSink sink)
    : sink_(std::move(sink)), sampleBuffer_(tav::SampleBufferSize, 0) {
    tav::ResetWorkHeader(workHeader_);
    tav::ResetChannels(channels_, workHeader_);
    tav::SetModelDefaults(model_);
    image_.emplace(workHeader_);
}

void SimulatedSession::ApplyDrug(tav::TDrug tav::TModelParameters::*drug, const std::string& text) {
    tav::TDrug& d = model_.*drug;
    d.Conc = tav::TypedConcentration(text, d.Conc);
}

void SimulatedSession::ApplyIons(const std::array<std::optional<std::string>, 5>& typed) {
    std::array<std::string, 5> boxes;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const float cout = (model_.*DialogIons[i]).Cout;
        boxes[i] = typed[i] ? *typed[i] : tav::FormatText(" %.1f mM", {cout});
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        tav::TIonChannel& ion = model_.*DialogIons[i];
        ion.Cout = tav::TypedConcentration(boxes[i], ion.Cout);
    }
}

const RecordImage& SimulatedSession::DoSweep(const tav::StimulusSettings& stimulus) {
    // Start: the calibration every sweep sets, then the slices until the sweep is plotted.
    tav::SetSweepCalibration(workHeader_, channels_);
    tav::SimulateWholeSweep(model_, rng_, stimulus, workHeader_, sampleBuffer_);

    // Commit into the work file, then show it: the record is read back, and the ident box
    // takes the ident read.
    ++workHeader_.NumRecords;
    tav::FillCommittedBlock(analysisBlock_, workHeader_, channels_, workHeader_.NumRecords,
                            model_.Dt, recordIdentText_);
    RecordImage& image = *image_;
    if (!image.Write(analysisBlock_, sampleBuffer_, sink_) ||
        !image.Read(analysisBlock_, sampleBuffer_, channels_))
        throw FileError("record " + std::to_string(workHeader_.NumRecords) + " could not be made");
    recordIdentText_ = analysisBlock_.Ident;

    // Saving copies the record as read from the work file.
    if (!image.Write(analysisBlock_, sampleBuffer_, sink_))
        throw FileError("record " + std::to_string(workHeader_.NumRecords) + " could not be made");
    return image;
}

} // namespace tavsim
