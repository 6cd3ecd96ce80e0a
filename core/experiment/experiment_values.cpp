// The experiment's records and preparation told as values: what the window, its dialogs and
// tavsim read, so that none of them reads the file format or the model.

#include "experiment.h"

#include "analysis/file_analysis.h"
#include "analysis/records_layout.h"
#include "experiment_state.h"
#include "files/new_experiment.h"
#include "model/model_fields.h"

#include <algorithm>
#include <memory>

namespace tav {

// True while the header holds an open file handle.
bool Experiment::hasWorkFile() const {
    return s_->header_.FileHandle != nullptr;
}

bool Experiment::HasUnknownDrug() const {
    return s_->hidden_.has_value();
}

int32_t Experiment::NumRecords() const {
    return s_->header_.NumRecords;
}

int32_t Experiment::NumChannels() const {
    return ChannelCount(s_->header_);
}

int32_t Experiment::SamplesPerChannel() const {
    return s_->header_.NumSamples;
}

double Experiment::SampleInterval() const {
    return static_cast<double>(s_->block_.dt);
}

ChannelCalibration Experiment::Channel(int32_t channel) const {
    // Out-of-range indices take the nearest channel: with two channels, 5 gives channel 1.
    const int32_t k = std::clamp(channel, 0, NumChannels() - 1);
    const TChannel& ch = s_->channels_[static_cast<size_t>(k)];
    // place is the channel's position in sample group 0.
    return {ch.Name,
            ch.Units,
            UnitsPerCount(s_->header_, ch),
            ch.ADCZero,
            static_cast<int32_t>(SamplePosition(s_->header_, s_->channels_, k, 0)),
            static_cast<double>(ch.ADCScale)};
}

int32_t Experiment::CurrentRecord() const {
    return s_->header_.CurrentRecord;
}

RecordRead Experiment::LastRead() const {
    return {static_cast<int32_t>(s_->block_.RecordNumber), s_->block_.Ident};
}

bool Experiment::Unsaved() const {
    return s_->header_.Unsaved;
}

std::string_view Experiment::DefaultIdentLine() {
    return tav::DefaultIdentLine;
}

std::string Experiment::IdentLine() const {
    return s_->header_.IdentLine;
}

int32_t Experiment::IdentLineRoom() const {
    return tav::IdentLineRoom(s_->header_, s_->channels_);
}

std::span<const int16_t> Experiment::SampleBuffer() const {
    return s_->buffer_;
}

// Reads into the experiment's own header, block, buffer and channels, the state that LastRead,
// SampleBuffer and Channel report from.
bool Experiment::ReadRecordAt(int32_t n) {
    return ReadRecord(s_->header_, s_->block_, n, s_->buffer_, s_->channels_);
}

// Works on copies of the header and channels and on a fresh block, so this const read leaves the
// experiment's state as it was.
RecordValues Experiment::ReadRecordValues(int32_t n) const {
    TChannels channels = s_->channels_;
    TFileHeader header = s_->header_; // reading works out the record's layout in the header
    TAnalysisBlock block;
    RecordValues values;
    values.samples.assign(s_->buffer_.size(), 0);
    values.read = ReadRecord(header, block, n, values.samples, channels);
    for (int32_t k = 0; k < NumChannels(); ++k) {
        // Channel(k) takes its calibration from the experiment's channels, so readScale is
        // overwritten from the copy this read filled, giving this record's scale.
        values.channels[static_cast<size_t>(k)] = Channel(k);
        values.channels[static_cast<size_t>(k)].readScale =
            static_cast<double>(channels[static_cast<size_t>(k)].ADCScale);
    }
    values.interval = static_cast<double>(block.dt);
    values.number = static_cast<int32_t>(block.RecordNumber);
    return values;
}

BathIons Experiment::Ions() const {
    BathIons ions;
    for (const IonRow& row : IonTable) {
        const TIonChannel& ion = IonIn(s_->model_, row.code);
        // Stored at the ion's table index, where BathIons::operator[] looks it up.
        ions.levels[IndexOf(row.code)] = {ion.Cout, ion.Cin};
    }
    return ions;
}

double Experiment::ReversalPotentialMv(Ion ion, float external, float internal) const {
    return tav::ReversalPotentialMv(s_->model_, ion, external, internal);
}

double Experiment::EndPlateReversalMv() const {
    // The model's stored value times 1000: a stored -0.005 returns -5.
    return static_cast<double>(s_->model_.VRevEpc) * 1000.0;
}

double Experiment::ExpectedMinisPerRecord() const {
    return tav::ExpectedMinisPerRecord(s_->model_);
}

SweepQuanta Experiment::LastSweepQuanta() const {
    const bool nerve = stimulus_.mode == StimMode::Nerve;
    // Evoked quanta count only in nerve mode. Spontaneous quanta are MiniLast + 1, so a MiniLast
    // of 2 gives 3 and one of -1 gives 0.
    return {nerve ? static_cast<double>(s_->model_.QuantaReleased) : 0.0, s_->model_.MiniLast + 1};
}

RecordsSource Experiment::AnalysisSource() const {
    auto layout = std::make_shared<RecordsSource::Layout>();
    layout->path = s_->header_.FileName;
    layout->header = s_->header_;
    // The layout carries the path but not the experiment's open file.
    layout->header.FileHandle = nullptr;
    layout->channels = s_->channels_;
    return RecordsSource(std::move(layout));
}

} // namespace tav
