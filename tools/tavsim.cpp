// tavsim: the simulated recording rig without a window. Records sweeps as the program would
// after start-up (or under a seed or a teacher's scenario), writes them as an experiment file or
// CSV, and shows what a data file holds; for teachers, makes class packs and marks answers.

#include "class_pack.h"
#include "command_line.h"
#include "csv_output.h"
#include "data_file_input.h"
#include "data_file_output.h"
#include "dump_output.h"
#include "experiment/analysis_report.h"
#include "experiment/experiment.h"
#include "experiment/stored_records.h"
#include "marking.h"
#include "model/sweep.h"
#include "point_numbers.h"
#include "record_image.h"
#include "scenario_options.h"
#include "terminal_text.h"
#include "text_numbers.h"
#include "text_output.h"
#include "tool_error.h"

#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavsim;

// Core messages for the student go to standard error, without their framing blanks.
void PrintWarning(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    const std::string core =
        first == std::string::npos ? text : text.substr(first, last - first + 1);
    std::fprintf(stderr, "tavsim: %s\n", EscapeControlCharacters(core).c_str());
}

// An error for the terminal: a file name in it may hold control characters.
void PrintError(const char* text) {
    std::fprintf(stderr, "tavsim: %s\n", EscapeControlCharacters(text).c_str());
}

// The program after start-up: a fresh experiment with its normal model taken.
void StartUp(tav::Experiment& experiment) {
    if (!experiment.NewExperiment().ok())
        throw FileError("no work file can be made in the temporary folder");
    experiment.TakeNormalModel();
}

// The ion dialog opened, the boxes named on the command line typed over, "OK" pressed. Boxes
// left alone hold what the dialog showed: " %.1f mM" of the present value.
void ApplyIons(tav::Experiment& experiment, const std::vector<TypedSetting>& ions) {
    std::array<std::string, 5> boxes;
    for (const tav::IonRow& row : tav::IonTable)
        boxes[tav::IndexOf(row.code)] =
            tav::FormatText(" %.1f mM", {(experiment.Model().*row.field).Cout});
    for (const TypedSetting& ion : ions)
        boxes[tav::IndexOf(*tav::IonNamed(ion.name))] = ion.text;
    experiment.SetIons(boxes);
}

// One press of "Do Sweep" through to the commit and the display of the new record, whose ident
// the record ident box then shows: the ident the next record takes.
void RecordSweep(tav::Experiment& experiment, std::string& identBox, DataFileOutput& file) {
    experiment.StartSweep();
    while (experiment.loopState() == tav::LoopState::lsSweep)
        experiment.RunSlice({});
    const int32_t number = experiment.NumRecords() + 1;
    if (!experiment.CommitRecord(identBox).ok())
        file.Fail("record " + std::to_string(number) + " could not be kept in the work file");
    experiment.SelectRecord(experiment.NumRecords(), true);
    experiment.ReadListedRecords({});
    identBox = experiment.AnalysisBlock().Ident;
}

// The record now read from the work file, as saving copies it into an experiment file.
std::span<const uint8_t> SavedRecord(const tav::Experiment& experiment, RecordImage& image) {
    const auto read = experiment.SampleBuffer();
    std::vector<int16_t> samples(read.begin(), read.end());
    if (!image.Write(experiment.AnalysisBlock(), samples, PrintWarning))
        throw FileError("record " + std::to_string(experiment.NumRecords()) + " could not be made");
    return image.Bytes();
}

// What the model released in the sweep just made: the nerve stimulus's quanta (none without a
// nerve stimulus) and the spontaneous quanta.
void WriteTruth(int32_t sweep, const tav::Experiment& experiment, TextOutput& out) {
    const tav::TModelParameters& m = experiment.Model();
    const bool nerve = experiment.stimulus().mode == tav::StimMode::Nerve;
    out << std::to_string(sweep) << ","
        << (nerve ? tav::PointGeneral(m.QuantaReleased, 9) : std::string("0")) << ","
        << std::to_string(m.MiniLast + 1) << "\n";
}

void Simulate(const CommandLine& cl, TextOutput& out) {
    tav::Experiment experiment(PrintWarning, {}, tav::WorkFileName::Removed);
    StartUp(experiment);
    SetUpSession(experiment, cl);
    ApplyDrugs(experiment, cl);
    if (!cl.ions.empty())
        ApplyIons(experiment, cl.ions);
    experiment.setStimulus(StimulusFor(experiment, cl));

    // Records go to the file as they are made: the experiment file asked for, or a scratch
    // file for CSV and the summary, read back when the sweeps are done.
    const bool toFile = !cl.out.empty() && cl.out != StandardOutputName;
    DataFileOutput file = toFile ? DataFileOutput::Beside(cl.out)
                                 : DataFileOutput::Scratch(cl.csv ? "the CSV" : "the summary");
    RecordImage image(experiment.WorkHeader());
    std::string identBox = " ";
    if (cl.truth)
        out << "sweep,evoked_quanta,spontaneous_quanta\n";
    for (int32_t i = 0; i < cl.sweeps; ++i) {
        RecordSweep(experiment, identBox, file);
        if (cl.truth)
            WriteTruth(i + 1, experiment, out);
        file.Append(SavedRecord(experiment, image));
    }
    file.Finish(experiment.WorkHeader(), experiment.Channels(), PrintWarning);
    if (toFile) {
        file.Publish();
        WriteScenarioLog(experiment, cl, cl.out);
    }
    if (cl.out == StandardOutputName) {
        out.Flush();
        file.CopyTo(stdout);
        return;
    }

    if (cl.csv || (cl.out.empty() && !cl.truth)) {
        DataFileInput input(file.Path().string(), PrintWarning);
        if (cl.csv)
            WriteCsv(input, out);
        else
            WriteRecordLines(input, out);
    }
}

void Dump(const CommandLine& cl, TextOutput& out) {
    DataFileInput input(cl.dumpFile, PrintWarning);
    if (cl.csv) {
        WriteCsv(input, out);
        return;
    }
    WriteHeaderSummary(input, out);
    WriteRecordLines(input, out);
}

// The quantal analysis of a data file's records, with the window's settings unless given.
void Analyse(const CommandLine& cl, TextOutput& out) {
    DataFileInput input(cl.dumpFile, PrintWarning);
    tav::QuantalSettings settings;
    settings.failureThresholdMv = cl.thresholdMv;
    settings.correctNonLinearSummation = cl.correct;
    tav::TModelParameters model;
    tav::SetModelDefaults(model);
    settings.reversalMv = model.VRevEpc * 1000.0;
    settings.expectedMinisPerRecord = tav::ExpectedMiniCount(model.K.VRev);
    tav::StoredTraceSource records(input.Header(), input.Channels(),
                                   {1, input.Header().NumRecords});
    const tav::QuantalAnalysis analysis = tav::AnalyseTraces(records, settings);
    if (analysis.unreadRecord != 0)
        throw FileError("cannot read " + cl.dumpFile + ": record " +
                        std::to_string(analysis.unreadRecord) + " is not complete in the file");
    out << (cl.json ? tav::AnalysisJson(analysis) : tav::AnalysisText(analysis));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    TextOutput out(stdout);
    try {
        const CommandLine cl = ParseCommandLine(args);
        switch (cl.action) {
        case CommandLine::Action::Help:
            out << UsageText();
            break;
        case CommandLine::Action::Dump:
            Dump(cl, out);
            break;
        case CommandLine::Action::Analyse:
            Analyse(cl, out);
            break;
        case CommandLine::Action::Simulate:
            Simulate(cl, out);
            break;
        case CommandLine::Action::ClassPack:
            MakeClassPack(cl, out);
            break;
        case CommandLine::Action::Mark:
            MarkAnswers(cl, out, PrintWarning);
            break;
        }
        out.Flush();
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavsim: %s (see tavsim --help)\n",
                     EscapeControlCharacters(e.what()).c_str());
        return 2;
    } catch (const FileError& e) {
        std::fflush(stdout);
        PrintError(e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        PrintError(e.what());
        return 1;
    }
}
