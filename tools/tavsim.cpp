// tavsim: the simulated recording rig without a window. Records sweeps as the program would
// after start-up, writes them as an experiment file or CSV, and shows what a data file holds.

#include "command_line.h"
#include "csv_output.h"
#include "data_file_input.h"
#include "data_file_output.h"
#include "dump_output.h"
#include "preparation_names.h"
#include "simulated_session.h"
#include "text_output.h"
#include "tool_error.h"

#include <array>
#include <cstdio>
#include <exception>
#include <optional>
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
    std::fprintf(stderr, "tavsim: %s\n", core.c_str());
}

void Simulate(const CommandLine& cl, TextOutput& out) {
    SimulatedSession session(PrintWarning);
    for (const TypedSetting& d : cl.drugs)
        session.ApplyDrug(FindDrug(d.name), d.text);
    if (!cl.ions.empty()) {
        std::array<std::optional<std::string>, 5> typed;
        for (const TypedSetting& ion : cl.ions)
            typed[static_cast<size_t>(FindIon(ion.name))] = ion.text;
        session.ApplyIons(typed);
    }

    // Records go to the file as they are made: the experiment file asked for, or a scratch
    // file for CSV and the summary, read back when the sweeps are done.
    const bool toFile = !cl.out.empty() && cl.out != StandardOutputName;
    DataFileOutput file = toFile ? DataFileOutput::Beside(cl.out) : DataFileOutput::Scratch();
    for (int32_t i = 0; i < cl.sweeps; ++i)
        file.Append(session.DoSweep(cl.stimulus).Bytes());
    file.Finish(session.WorkHeader(), session.Channels(), PrintWarning);
    if (toFile)
        file.Publish();
    if (cl.out == StandardOutputName) {
        out.Flush();
        file.CopyTo(stdout);
        return;
    }

    if (cl.csv || cl.out.empty()) {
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
        case CommandLine::Action::Simulate:
            Simulate(cl, out);
            break;
        }
        out.Flush();
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavsim: %s (see tavsim --help)\n", e.what());
        return 2;
    } catch (const FileError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tavsim: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tavsim: %s\n", e.what());
        return 1;
    }
}
