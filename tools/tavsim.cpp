// tavsim: the simulated recording rig without a window. Records sweeps as the program would
// after start-up (or under a seed or a teacher's scenario), writes them as an experiment file or
// CSV, and shows what a data file holds; for teachers, makes class packs and marks answers.

#include "analysis/analysis_report.h"
#include "analysis/analysis_run.h"
#include "analysis/file_analysis.h"
#include "classroom/class_pack.h"
#include "classroom/class_summary.h"
#include "classroom/handed_in_records.h"
#include "classroom/marking.h"
#include "classroom/truth_permit.h"
#include "command_line.h"
#include "dump_output.h"
#include "experiment/experiment.h"
#include "experiment/experiment_file_reader.h"
#include "experiment/experiment_file_writer.h"
#include "experiment/output_files.h"
#include "experiment/records_csv.h"
#include "pack_progress.h"
#include "scenario_options.h"
#include "terminal_text.h"
#include "text/point_numbers.h"
#include "text/text_numbers.h"
#include "text/text_trim.h"
#include "text_output.h"
#include "tool_error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavsim;

// Core messages for the student go to standard error, without their framing blanks.
void PrintWarning(const std::string& text) {
    const std::string core(tav::TrimBlanks(text));
    std::fprintf(stderr, "tavsim: %s\n",
                 EscapeControlCharacters(core.empty() ? text : core).c_str());
}

// An error for the terminal: a file name in it may hold control characters.
void PrintError(std::string_view text) {
    std::fprintf(stderr, "tavsim: %s\n", EscapeControlCharacters(text).c_str());
}

// Every record of `input` as CSV.
void WriteCsv(tav::ExperimentFileReader& input, TextOutput& out) {
    std::vector<int32_t> numbers(static_cast<size_t>(std::max(input.Header().NumRecords, 0)));
    std::iota(numbers.begin(), numbers.end(), 1);
    ReadOrThrow(
        tav::WriteRecordsCsv(input, numbers, [&out](std::string_view text) { out << text; }));
}

// The program after start-up: a fresh experiment with its normal model taken.
void StartUp(tav::Experiment& experiment) {
    if (!experiment.NewExperiment().has_value())
        throw FileError("no work file can be made in the temporary folder");
    experiment.TakeNormalModel();
}

// The ion dialog opened, the boxes named on the command line typed over, "OK" pressed: only
// the ions named change.
void ApplyIons(tav::Experiment& experiment, const std::vector<TypedSetting>& ions) {
    std::vector<tav::TypedIon> typed;
    for (const TypedSetting& ion : ions)
        typed.push_back({*tav::IonNamed(ion.name), ion.text});
    experiment.SetIons(typed);
}

// One press of "Do Sweep" through to the commit and the display of the new record, whose ident
// the record ident box then shows: the ident the next record takes.
void RecordSweep(tav::Experiment& experiment, std::string& identBox,
                 const tav::ExperimentFileWriter& file) {
    experiment.StartSweep();
    while (experiment.loopState() == tav::LoopState::Sweep)
        experiment.RunSlice({});
    const int32_t number = experiment.NumRecords() + 1;
    if (!experiment.CommitRecord(identBox).has_value())
        throw FileError("cannot write " + file.ShownName() + ": record " + std::to_string(number) +
                        " could not be kept in the work file");
    experiment.SelectRecord(experiment.NumRecords());
    (void)experiment.ReadRecordAt(experiment.NumRecords());
    identBox = experiment.LastRead().label;
}

// What the model released in the sweep just made: the nerve stimulus's quanta (none without a
// nerve stimulus) and the spontaneous quanta.
void WriteTruth(int32_t sweep, const tav::Experiment& experiment, TextOutput& out) {
    const tav::SweepQuanta quanta = experiment.LastSweepQuanta();
    const bool nerve = experiment.stimulus().mode == tav::StimMode::Nerve;
    out << std::to_string(sweep) << ","
        << (nerve ? tav::PointGeneral(quanta.evoked, 9) : std::string("0")) << ","
        << std::to_string(quanta.spontaneous) << "\n";
}

// The truth of a seeded preparation, shown only to the holder of a key that gives it.
void CheckTruthPermitted(const tav::Experiment& experiment, const CommandLine& cl) {
    if (!cl.truth || !experiment.Seed())
        return;
    if (cl.truthKey.empty())
        throw UsageError("the true quanta of a seeded preparation are the teacher's: --truth "
                         "needs --key KEY, the class pack's marking key");
    ValueOrThrow(tav::PermitTruth(cl.truthKey, *experiment.Seed()));
}

void Simulate(const CommandLine& cl, TextOutput& out) {
    tav::Experiment experiment(PrintWarning, {}, tav::WorkFileName::Removed);
    StartUp(experiment);
    SetUpSession(experiment, cl);
    CheckTruthPermitted(experiment, cl);
    ApplyDrugs(experiment, cl);
    if (!cl.ions.empty())
        ApplyIons(experiment, cl.ions);
    experiment.setStimulus(StimulusFor(experiment, cl));

    // Records go to the file as they are made: the experiment file asked for, or a scratch
    // file for CSV and the summary, read back when the sweeps are done.
    const bool toFile = !cl.out.empty() && cl.out != StandardOutputName;
    tav::ExperimentFileWriter file = WriteOrThrow(
        toFile ? tav::ExperimentFileWriter::Beside(cl.out)
               : tav::ExperimentFileWriter::Scratch(cl.csv ? "the CSV" : "the summary"));
    std::string identBox = " ";
    if (cl.truth)
        out << "sweep,evoked_quanta,spontaneous_quanta\n";
    for (int32_t i = 0; i < cl.sweeps; ++i) {
        RecordSweep(experiment, identBox, file);
        if (cl.truth)
            WriteTruth(i + 1, experiment, out);
        WriteOrThrow(file.AppendRecord(experiment));
    }
    WriteOrThrow(file.Finish(experiment, PrintWarning));
    if (toFile) {
        WriteOrThrow(file.Publish());
        WriteLogBeside(experiment, cl, cl.out, file.Fingerprint(experiment.NumRecords()),
                       PrintWarning);
    }
    if (cl.out == StandardOutputName) {
        out.Flush();
        WriteOrThrow(file.CopyTo(stdout));
        return;
    }

    if (cl.csv || (cl.out.empty() && !cl.truth)) {
        tav::ExperimentFileReader input =
            ReadOrThrow(tav::ExperimentFileReader::Open(file.Path(), PrintWarning));
        if (cl.csv)
            WriteCsv(input, out);
        else
            WriteRecordLines(input, out);
    }
}

void Dump(const CommandLine& cl, TextOutput& out) {
    tav::ExperimentFileReader input =
        ReadOrThrow(tav::ExperimentFileReader::Open(cl.dumpFile, PrintWarning));
    if (cl.csv) {
        WriteCsv(input, out);
        return;
    }
    WriteHeaderSummary(input, out);
    WriteRecordLines(input, out);
}

// The quantal analysis of a data file's records, with the window's settings unless given.
void Analyse(const CommandLine& cl, TextOutput& out) {
    const tav::ExperimentFileReader input =
        ReadOrThrow(tav::ExperimentFileReader::Open(cl.dumpFile, PrintWarning));
    tav::AnalysisRequest request;
    request.settings.failureThresholdMv = cl.thresholdMv;
    request.settings.correctNonLinearSummation = cl.correct;
    request.settings.reversalMv = tav::NormalReversalMv();
    // A saved file keeps no bath: the minis expected are a normal bath's, and the report says so.
    request.settings.expectedMinisPerRecord = tav::NormalExpectedMinisPerRecord();
    request.settings.expectedInNormalBath = true;
    const tav::AnalysisRun run = tav::RunAnalysis(request, input.Header(), input.Channels());
    if (run.failedRecord != 0)
        throw FileError("cannot read " + cl.dumpFile + ": record " +
                        std::to_string(run.failedRecord) + " is not complete in the file");
    out << (cl.json ? tav::AnalysisJson(run.analysis) : tav::AnalysisText(run.analysis));
}

// The class pack as the command line asks for it, and where each file went.
void MakePack(const CommandLine& cl, TextOutput& out) {
    const tav::ClassPack pack = [&cl] {
        TerminalPackProgress progress; // its line ended before the files are listed
        return ValueOrThrow(
            tav::MakeClassPack(cl.classScenario, cl.roster, cl.outDir,
                               [&progress](tav::PackStage stage, size_t done, size_t total) {
                                   progress.Report(stage, done, total);
                               }));
    }();
    for (const tav::PackedStudent& s : pack.students)
        out << s.name << " -> " << EscapeControlCharacters(s.file.string()) << "\n";
    out << "marking key -> " << EscapeControlCharacters(pack.key.string()) << "\n";
}

void Mark(const CommandLine& cl, TextOutput& out) {
    tav::RecordsChecker checker;
    if (!cl.workDir.empty())
        checker = ValueOrThrow(tav::HandedInRecordsChecker(cl.markingKey, cl.workDir));
    const tav::Marking marking =
        ValueOrThrow(tav::MarkAnswers(cl.markingKey, cl.answers, checker, PrintWarning));
    out << tav::VerdictsCsv(marking);
    if (cl.summary.empty())
        return;
    WriteOrThrow(tav::WriteOutputFile(cl.summary, tav::ClassSummaryCsv(marking)));
    out.Flush();
    std::fputs(tav::ClassSummaryText(marking).c_str(), stderr);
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
            MakePack(cl, out);
            break;
        case CommandLine::Action::Mark:
            Mark(cl, out);
            break;
        }
        out.Flush();
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavsim: %s (see tavsim --help)\n",
                     EscapeControlCharacters(e.message()).c_str());
        return 2;
    } catch (const FileError& e) {
        std::fflush(stdout);
        PrintError(e.message());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        PrintError(e.what());
        return 1;
    }
}
