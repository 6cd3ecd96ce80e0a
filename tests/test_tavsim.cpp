// tavsim as a user runs it: exit status and messages for bad input, the experiment file it
// writes compared byte for byte with what the program's own save writes after the same actions,
// the reference sweeps, the dump and CSV forms, and no partial file when writing fails.

#include "classroom/csv_rows.h"
#include "classroom/scenario_session.h"
#include "classroom/session_model.h"
#include "experiment/experiment.h"
#include "experiment/experiment_state.h"
#include "files/data_file.h"
#include "model/noise_free_figures.h"
#include "reference_sweeps.h"
#include "scratch_folder.h"
#include "text/point_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tav;
using tav::testing::LoadReference;
using tav::testing::ReadAll;
using tav::testing::TempDir;
using tav::testing::WriteAll;
namespace fs = std::filesystem;

namespace {

// A number as the program writes it, read whatever the test's locale.
double ReadPoint(const std::string& text) {
    // Checks tavsim from outside. Each run forks a child that sends its output to files and execs
    // the built program; the test then reads the exit status, the messages, the files written and
    // what is left in the folder. ProgramByHand drives an Experiment through the window's
    // operations, so an --out file can be compared byte for byte with a save made after the same
    // actions. RecordCounts reads records back through the program's own readers. SmallClass
    // builds a class pack and each student's records for the marking tests. Many tests first alter
    // bytes of a written file, or plant links and stale files.
    return static_cast<double>(PointToLongDouble(text));
}

struct RunResult {
    // A run killed by a signal is told apart from an exit, e.g. SIGTERM (15) gives 143, so a crash
    // never reads as a status the tests accept.
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs tavsim with `args`. With `shellPrefix`, runs it through /bin/sh after that text (for
// resource limits); the arguments must then need no quoting.
RunResult RunTavsim(const std::vector<std::string>& args, const std::string& shellPrefix = "") {
    // Output is captured in files rather than pipes, so a child that writes a lot never blocks on
    // a full pipe while the parent is still waiting for it.
    TempDir io;
    const fs::path outFile = io.path / "stdout";
    const fs::path errFile = io.path / "stderr";
    // Only the child runs the block below, and it never returns: it either becomes tavsim or ends
    // with 127, a status no test treats as success.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60); // a run that waits for ever (on a pipe, say) ends as a failure
        // freopen points the child's stdout and stderr at the two files before exec, so tavsim
        // inherits them. The alarm set above also survives the exec, so a hung tavsim is ended
        // with 128 plus SIGALRM.
        if (!std::freopen(outFile.c_str(), "w", stdout) ||
            !std::freopen(errFile.c_str(), "w", stderr))
            ::_exit(127);
        // Without a prefix each argument becomes one argv entry, so spaces and control bytes reach
        // tavsim unchanged; for example the amplitude " 5 nA" keeps its leading space.
        if (shellPrefix.empty()) {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(TAVSIM_PATH));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv needs its argument list ended by a null pointer; the strings belong to args,
            // which stays alive until the exec.
            argv.push_back(nullptr);
            ::execv(TAVSIM_PATH, argv.data());
        } else {
            // With a prefix the words are joined by single spaces into one sh -c command. exec
            // makes tavsim replace the shell, so the status and any signal are tavsim's own, and
            // the limits and traps set by the prefix are inherited.
            std::string command = shellPrefix + " exec " + TAVSIM_PATH;
            for (const std::string& a : args)
                command += " " + a;
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    // The files are read only after waitpid returns, when nothing can still be writing to them.
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    RunResult r;
    // A normal exit gives its own status; a death by signal gives 128 plus the signal number.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = ReadAll(outFile);
    r.err = ReadAll(errFile);
    return r;
}

// Lines are split with getline, so a trailing newline adds no empty line: "a\nb\n" gives two lines
// and an empty text gives none. A CR before a newline stays at the end of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Fields are split on one separator with no quoting, and a trailing separator adds no field:
// "a,b," gives two fields and "a,,b" gives three.
std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, separator);)
        fields.push_back(f);
    return fields;
}

// The verdict cell of a line of the marking's CSV.
std::string VerdictCell(const std::string& line) {
    // CsvCells understands quoted cells, so a name holding commas stays one cell. A verdict line
    // has eight cells (student, quantity, answer, expected, allowance, truth, verdict, reason),
    // and the seventh is the verdict. Any other line gives a text that quotes it, so a failed
    // comparison shows that line.
    const std::vector<std::string> cells = CsvCells(line);
    return cells.size() == 8 ? cells[6] : "(not a verdict line: " + line + ")";
}

// The program after start-up, driven through the experiment's operations as the window's ticks
// drive them: each sweep is started, run slice by slice, committed into the work file and read
// back for display, and saving copies the work file.
struct ProgramByHand {
    // The same Experiment type tavsim uses. The empty first argument is where another test passes
    // its warning collector, and folder holds the work file.
    Experiment experiment;
    // Passed to every commit. After each sweep it takes the ident read back from the record just
    // made, so each later commit carries that ident.
    std::string identBox = " ";

    // Without a work file no sweep could be committed, so construction fails at once.
    // TakeNormalModel then sets the starting model before any row's hand-made changes.
    explicit ProgramByHand(const fs::path& folder) : experiment({}, folder) {
        if (!experiment.NewExperiment().has_value())
            throw std::runtime_error("no work file");
        experiment.TakeNormalModel();
    }

    // The order follows a sweep in the window: set the stimulus, start, run slices while the loop
    // state stays Sweep, commit, then select the new record and read it back, which refreshes the
    // ident for the next commit.
    void DoSweep(const StimulusSettings& stim) {
        experiment.setStimulus(stim);
        experiment.StartSweep();
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        ASSERT_TRUE(experiment.CommitRecord(identBox).has_value());
        // Records are numbered from 1, so NumRecords is the record just committed.
        experiment.SelectRecord(experiment.NumRecords());
        (void)experiment.ReadRecordAt(experiment.NumRecords());
        identBox = AnalysisBlockOf(experiment).Ident;
    }

    // The bytes this save writes are what tavsim's --out file must match.
    std::string Save(const fs::path& path) {
        EXPECT_TRUE(experiment.Save(path).has_value());
        return ReadAll(path);
    }
};

// Record counts of every record in a data file, read with the program's routines.
std::vector<std::vector<int16_t>> RecordCounts(const fs::path& path) {
    // The file is read with the program's own header and record readers, so the counts are what
    // loading the file would see.
    TFileHeader h;
    TChannels ch{};
    h.FileName = path.string();
    h.FileHandle = std::fopen(h.FileName.c_str(), "rb");
    EXPECT_NE(h.FileHandle, nullptr);
    if (h.FileHandle == nullptr)
        return {};
    std::vector<std::vector<int16_t>> records;
    // If the header cannot be read the result is empty, and the callers' checks on the record
    // count then fail.
    if (ReadFileHeader(h, ch, {})) {
        std::vector<int16_t> buffer(SampleBufferSize);
        TAnalysisBlock block;
        // Records run from 1 to NumRecords. Each copy is cut to NumSamples (1024 in these files),
        // though the buffer holds SampleBufferSize.
        for (int32_t n = 1; n <= h.NumRecords; ++n) {
            EXPECT_TRUE(ReadRecord(h, block, n, buffer, ch));
            records.emplace_back(buffer.begin(), buffer.begin() + h.NumSamples);
        }
    }
    // The handle is opened and closed here; the header only holds it in between.
    std::fclose(h.FileHandle);
    return records;
}

} // namespace

// Every row must give status 2, nothing on standard output, a message of exactly one line that
// names the problem, and no file, even though each run is given a valid --out target.
TEST(TavsimCommandLine, BadInputIsRefusedWithStatusTwo) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* mentions; // the message names the problem
    } rows[] = {
        {"unknown option", {"--frobnicate"}, "--frobnicate"},
        {"unknown drug", {"--drug", "curare=1e-6"}, "curare"},
        {"unknown ion", {"--ion", "zn=1"}, "zn"},
        {"drug without a value", {"--drug", "tub"}, "--drug"},
        {"drug with an empty value", {"--drug=tub="}, "--drug"},
        {"ion without a name", {"--ion", "=5"}, "--ion"},
        {"drug text without a number", {"--drug", "dap=plenty"}, "plenty"},
        {"drug in a unit not known", {"--drug", "tub=2 xM"}, "xM"},
        {"ion in molar", {"--ion", "ca=2 M"}, "mM"},
        {"option missing its value", {"--sweeps"}, "--sweeps"},
        {"out missing its value", {"--out"}, "--out"},
        {"an option where a value belongs", {"--out", "--csv"}, "--out"},
        {"negative sweep count", {"--sweeps", "-1"}, "--sweeps"},
        {"sweep count with letters", {"--sweeps", "3x"}, "3x"},
        {"sweep count too large", {"--sweeps", "99999999999"}, "99999999999"},
        {"unknown stimulus", {"--stim", "both"}, "both"},
        {"dump mixed with a simulation", {"--dump", "x.tav", "--sweeps", "2"}, "--dump"},
        {"stray argument", {"sweeps"}, "sweeps"},
        {"flag given a value", {"--csv=yes"}, "--csv"},
        {"truth beside csv", {"--truth", "--csv"}, "--truth"},
        {"analysis option alone", {"--json"}, "--json"},
        {"threshold without a number", {"--analyse", "x.tav", "--threshold", "abc"}, "abc"},
        {"analyse mixed with a simulation", {"--analyse", "x.tav", "--sweeps", "2"}, "--analyse"},
        {"seed beyond 32 bits", {"--seed", "4294967296"}, "4294967296"},
        {"seed that is no number", {"--seed", "-3"}, "--seed"},
        {"student without a scenario", {"--student", "Ann"}, "--student"},
        {"unknown drug without a scenario", {"--drug", "x=2e-6"}, "--drug x"},
        {"class pack beside a simulation", {"--class", "s.tavs"}, "--class"},
        {"marking without its answers", {"--mark", "key.csv"}, "--mark"},
        {"amplitude without a number", {"--amplitude", "abc"}, "abc"},
        {"amplitude of two numbers", {"--amplitude", "2 5 nA"}, "--amplitude"},
        {"duration without a number", {"--duration", "ms"}, "--duration"},
        {"amplitude with a control character", {"--amplitude", "5\x1B[2J nA"}, "--amplitude"},
    };
    TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The valid --out comes first, so a refusal cannot come from a missing target. The empty
        // folder afterwards shows that the arguments are checked before anything is written.
        std::vector<std::string> args = {"--out=" + (dir.path / "never.tav").string()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = RunTavsim(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(row.mentions), std::string::npos) << r.err;
        EXPECT_TRUE(dir.Names().empty());
    }
}

TEST(TavsimCommandLine, HelpShowsTheUsage) {
    const RunResult r = RunTavsim({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("tavsim --dump FILE [--csv]"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

// Status 1 is for a file that cannot be read, as opposed to the status 2 for bad arguments. The
// message must name the file and the reason.
TEST(TavsimFiles, UnreadableFilesAreRefusedWithStatusOne) {
    TempDir dir;
    std::ofstream(dir.path / "short.tav") << "VER=7\r\n";
    {
        // A full 512-byte header, padded with NULs, that declares three channels. It can be read,
        // but the program cannot hold that layout.
        std::string header = "VER=7\r\nNC=3\r\n";
        header.resize(512, '\0');
        std::ofstream(dir.path / "three-channels.tav", std::ios::binary) << header;
    }
    const struct {
        const char* name;
        fs::path file;
        const char* reason;
    } rows[] = {
        {"missing file", dir.path / "absent.tav", "No such file"},
        {"shorter than a header", dir.path / "short.tav", "shorter"},
        {"a layout the program cannot hold", dir.path / "three-channels.tav", "3 channels"},
        {"a folder", dir.path, "folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RunResult r = RunTavsim({"--dump", row.file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(row.file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    }
}

// With no sweeps tavsim still writes the 512-byte header of a new experiment: CRLF key lines with
// NR=0 and the default ident, and NULs after them.
TEST(TavsimOut, NoSweepsWritesTheHeaderOfANewExperiment) {
    TempDir dir;
    const fs::path file = dir.path / "empty.tav";
    const RunResult r = RunTavsim({"--sweeps", "0", "--out", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "VER=7\r\nNC=1\r\nNBA=1\r\nNBD=4\r\nAD=0.150000005960464\r\nNR=0\r\n"
                           "DT=1.00000004749745\r\nNZ=0\r\nYO0=0\r\nYU0=mV\r\nYN0=Vm\r\n"
                           "YG0=1.00000004749745\r\nYAG0=1\r\nYZ0=0\r\nYR0=0\r\n"
                           "ID= Put Name/Group/Experiment info. here \r\n";
    expected.resize(512, '\0');
    EXPECT_EQ(ReadAll(file), expected);
    // Only the target exists afterwards; no temporary file and no log stays beside it.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"empty.tav"});
}

TEST(TavsimOut, SameBytesAsSavingAfterTheSameActions) {
    // Each row: tavsim's arguments, and the same actions done by hand on the program's state.
    const struct {
        const char* name;
        std::vector<std::string> args;
        StimulusSettings stim;
        int sweeps;
        // Changes made by hand to the model before the first sweep. They stand for the row's
        // --drug and --ion options, so each option must reach the same field the hand-made change
        // sets.
        std::function<void(TModelParameters&)> act;
    } rows[] = {
        {"defaults", {}, {}, 1, [](TModelParameters&) {}},
        {"nerve, three sweeps",
         {"--stim", "nerve", "--sweeps", "3"},
         {StimMode::Nerve},
         3,
         [](TModelParameters&) {}},
        {"muscle with typed amplitude and duration",
         {"--stim=muscle", "--amplitude=20 nA", "--duration", "1.5ms", "--sweeps", "2"},
         {StimMode::Muscle, "20 nA", "1.5ms"},
         2,
         [](TModelParameters&) {}},
        {"every drug reaches its own field",
         {"--stim", "nerve", "--drug", "tub=1e-7", "--drug", "TTX=2e-8", "--drug", "ctx=3e-8",
          "--drug", "neo=4e-8", "--drug", "dap=5e-7", "--drug", "sux=6e-7"},
         {StimMode::Nerve},
         1,
         [](TModelParameters& m) {
             m.Tub.Conc = 1e-7f;
             m.TTX.Conc = 2e-8f;
             m.CTX.Conc = 3e-8f;
             m.NEO.Conc = 4e-8f;
             m.DAP.Conc = 5e-7f;
             m.SUX.Conc = 6e-7f;
         }},
        {"concentrations read with their units, as the dialogs read them",
         {"--stim", "nerve", "--drug", "tub=2 uM", "--ion", "ca=2.5 mM"},
         {StimMode::Nerve},
         1,
         [](TModelParameters& m) {
             // Units are applied as the dialogs apply them: "2 uM" becomes 2e-6 in the drug field,
             // and "2.5 mM" becomes 2.5 in the ion field.
             m.Tub.Conc = 2e-6f;
             m.Ca.Cout = 2.5f;
         }},
        {"every ion reaches its own field, all typed into one dialog",
         {"--ion", "na=140", "--ion", "k=7.55", "--ion", "cl=100", "--ion", "ca=2.5", "--ion",
          "mg=0.5", "--stim", "nerve"},
         {StimMode::Nerve},
         1,
         [](TModelParameters& m) {
             m.Na.Cout = 140;
             m.K.Cout = 7.55f;
             m.Cl.Cout = 100;
             m.Ca.Cout = 2.5f;
             m.Mg.Cout = 0.5f;
         }},
        {"comma decimals, read as the window's boxes read them in any locale",
         {"--stim=muscle", "--amplitude", "2,5 nA", "--duration=1,5 ms"},
         {StimMode::Muscle, "2.5 nA", "1.5 ms"},
         1,
         [](TModelParameters&) {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        std::vector<std::string> args = row.args;
        args.push_back("--out");
        args.push_back((dir.path / "tavsim.tav").string());
        const RunResult r = RunTavsim(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");

        // The hand-run program keeps its work file in the same folder and saves under another
        // name, so both files sit side by side.
        ProgramByHand program(dir.path);
        // ModelOf gives the experiment's own model, so act changes it in place before the first
        // sweep.
        row.act(ModelOf(program.experiment));
        for (int i = 0; i < row.sweeps; ++i)
            program.DoSweep(row.stim);
        const std::string saved = program.Save(dir.path / "saved.tav");
        // A 512-byte header and 2560 bytes per sweep, e.g. three sweeps give 512 + 7680 = 8192
        // bytes.
        ASSERT_EQ(saved.size(), 512u + 2560u * static_cast<size_t>(row.sweeps));
        // The comparison is made inside EXPECT_TRUE, so a mismatch reports only false rather than
        // printing two binary files.
        EXPECT_TRUE(ReadAll(dir.path / "tavsim.tav") == saved);
    }
}

TEST(TavsimOut, RecordsMatchTheReferenceSweeps) {
    // Counts from an independent implementation of the model; they agree within one count
    // (a potential on a count boundary may truncate either way).
    const struct {
        const char* file;
        const char* stim;
        const char* amplitude;
        int sweeps;
    } rows[] = {
        {"no-stimulus-2-sweeps.txt", "none", " 5 nA", 2},
        {"nerve-3-sweeps.txt", "nerve", " 5 nA", 3},
        {"muscle-5nA-1-sweep.txt", "muscle", " 5 nA", 1},
        {"muscle-20nA-1-sweep.txt", "muscle", "20 nA", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        TempDir dir;
        const fs::path file = dir.path / "out.tav";
        // Each argument reaches tavsim whole, so " 5 nA" keeps the leading space the reference run
        // used.
        const RunResult r = RunTavsim({"--stim", row.stim, "--amplitude", row.amplitude, "--sweeps",
                                       std::to_string(row.sweeps), "--out", file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto records = RecordCounts(file);
        ASSERT_EQ(records.size(), static_cast<size_t>(row.sweeps));

        const auto reference = LoadReference(row.file);
        ASSERT_EQ(reference.size(), records.size());
        for (size_t k = 0; k < records.size(); ++k) {
            int worst = 0;
            // Only the first 1024 samples are compared, the length each reference sweep holds.
            for (size_t i = 0; i < 1024; ++i)
                worst = std::max(worst, std::abs(reference[k].counts[i] - records[k][i]));
            EXPECT_LE(worst, 1) << "sweep " << k + 1;
        }
    }
}

TEST(TavsimDump, ShowsHeaderAndRecordsOfTheFileWritten) {
    TempDir dir;
    const fs::path file = dir.path / "nerve.tav";
    ASSERT_EQ(RunTavsim({"--stim", "nerve", "--sweeps", "2", "--out", file.string()}).status, 0);
    // The counts are read before the dump, so the expected minimum and maximum come from the
    // program's own reader.
    const auto counts = RecordCounts(file);

    const RunResult r = RunTavsim({"--dump", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expectedHeader =
        "file                 " + file.string() +
        "\n"
        "version              7\n"
        "channels             1\n"
        "samples per channel  1024\n"
        "records              2\n"
        "interval             1 ms\n"
        "converter range      0.15 V\n"
        "ident                \" Put Name/Group/Experiment info. here \"\n"
        "channel 0            name \"Vm\", units \"mV\", calibration 1 mV per mV, gain 1, zero "
        "level 0\n";
    // The header block must match exactly, including the column padding and the quoted ident.
    ASSERT_EQ(r.out.substr(0, expectedHeader.size()), expectedHeader);
    const auto lines = Lines(r.out.substr(expectedHeader.size()));
    // After the header come a heading line and then one line per record, three lines in all.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "record\tnumber\tstatus\ttype\tinterval_ms\tident\tmin_mV\tmax_mV");
    for (size_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const auto f = Fields(lines[n], '\t');
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[0], std::to_string(n));
        EXPECT_EQ(f[1], std::to_string(n));
        EXPECT_EQ(f[2], "ACCEPTED");
        EXPECT_EQ(f[3], "TEST");
        // Each record line shows a 0.01 ms interval, the same step the CSV's time column uses.
        EXPECT_EQ(f[4], "0.01");
        // Each record's ident is 16 spaces, shown in quotes so the spaces stay visible.
        EXPECT_EQ(f[5], "\"" + std::string(16, ' ') + "\"");
        // The expected values are the record's extreme counts times 0.0732421875 mV per count.
        // Comparing the parsed floats exactly requires the dump to print enough digits to give
        // back the same float.
        const auto [low, high] = std::minmax_element(counts[n - 1].begin(), counts[n - 1].end());
        EXPECT_EQ(std::stof(f[6]), static_cast<float>(*low) * 0.0732421875f);
        EXPECT_EQ(std::stof(f[7]), static_cast<float>(*high) * 0.0732421875f);
    }
}

TEST(TavsimDump, ControlCharactersInAFileNameAreShownAsEscapes) {
    TempDir dir;
    // The name holds an ESC sequence and a CR, both valid bytes in a file name.
    const fs::path file = dir.path / "red\x1b[31m\rname.tav";
    ASSERT_EQ(RunTavsim({"--sweeps", "1", "--out", file.string()}).status, 0);
    const RunResult r = RunTavsim({"--dump", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[0],
              "file                 " + dir.path.string() + "/red\\x1B[31m\\x0Dname.tav");
    const RunResult missing = RunTavsim({"--dump", (dir.path / "gone\x1b.tav").string()});
    EXPECT_EQ(missing.status, 1);
    // The error path must not pass the raw ESC through to the terminal either.
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << "errors are escaped too";
}

TEST(TavsimCsv, OneColumnPerRecordInMillivolts) {
    TempDir dir;
    const fs::path file = dir.path / "muscle.tav";
    // The amplitude "20" has no unit and is accepted like "20 nA".
    const RunResult r = RunTavsim({"--stim", "muscle", "--amplitude", "20", "--sweeps", "3",
                                   "--out", file.string(), "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto counts = RecordCounts(file);
    ASSERT_EQ(counts.size(), 3u);

    const auto lines = Lines(r.out);
    // The heading line and one line for each of the 1024 samples.
    ASSERT_EQ(lines.size(), 1025u);
    EXPECT_EQ(lines[0], "time_ms,vm_mV_1,vm_mV_2,vm_mV_3");
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto f = Fields(lines[i], ',');
        ASSERT_EQ(f.size(), 4u) << lines[i];
        // The time column is read whatever the locale, must lie within 1e-5 of 0.01 ms steps, and
        // must never be written in exponent form.
        EXPECT_NEAR(ReadPoint(f[0]), 0.01 * static_cast<double>(i - 1), 1e-5);
        EXPECT_EQ(f[0].find_first_of("eE"), std::string::npos);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(std::stof(f[k + 1]), static_cast<float>(counts[k][i - 1]) * 0.0732421875f)
                << "row " << i << " record " << k + 1;
    }
    // The last line is sample 1023, i.e. 1023 × 0.01 = 10.23 ms.
    EXPECT_EQ(lines[1024].substr(0, 6), "10.23,");

    // The same records dumped as CSV, and run again without a file, give the same text.
    EXPECT_EQ(RunTavsim({"--dump", file.string(), "--csv"}).out, r.out);
    EXPECT_EQ(RunTavsim({"--stim", "muscle", "--amplitude", "20", "--sweeps", "3", "--csv"}).out,
              r.out);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"muscle.tav"});
}

TEST(TavsimCsv, AFullTemporaryFolderNamesTheCsv) {
    TempDir temporary;
    // A file size limit of a few kilobytes stands for a temporary folder that is full.
    const RunResult r =
        RunTavsim({"--sweeps", "10", "--csv"},
                  "trap '' XFSZ; ulimit -f 8; export TMPDIR=" + temporary.path.string() + ";");
    EXPECT_EQ(r.status, 1);
    // The message must name the temporary folder that was in use.
    EXPECT_NE(r.err.find("cannot write the CSV (its records are kept meanwhile in the temporary "
                         "folder " +
                         temporary.path.string() + ")"),
              std::string::npos)
        << r.err;
    // The message must not show the scratch file's name pattern, tavsim followed by six X.
    EXPECT_EQ(r.err.find("tavsim" + std::string(6, 'X')), std::string::npos);
    EXPECT_TRUE(temporary.Names().empty()) << "no scratch file left behind";
}

TEST(TavsimCsv, NoSweepsGivesOnlyTheHeading) {
    const RunResult r = RunTavsim({"--sweeps", "0", "--csv"});
    EXPECT_EQ(r.status, 0);
    // With no records the CSV holds only the time column's heading.
    EXPECT_EQ(r.out, "time_ms\n");
}

TEST(TavsimOut, NoPartialFileWhenWritingFails) {
    TempDir dir;
    const fs::path file = dir.path / "big.tav";
    // An existing target, whose bytes must survive a run that fails.
    std::ofstream(file) << "earlier experiment";

    // A file size limit of a few kilobytes: the records do not all fit.
    const RunResult limited =
        RunTavsim({"--sweeps", "10", "--out", file.string()}, "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find(file.string()), std::string::npos) << limited.err;
    // The earlier bytes are kept whole and no temporary file stays: the target is not touched by a
    // write that fails.
    EXPECT_EQ(ReadAll(file), "earlier experiment");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.tav"});

    // A folder that does not exist, and a folder in the file's place.
    const fs::path nowhere = dir.path / "missing" / "x.tav";
    const RunResult missing = RunTavsim({"--out", nowhere.string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(nowhere.string()), std::string::npos) << missing.err;
    // A folder sitting where the file should go is refused, and the folder stays empty.
    fs::create_directory(dir.path / "folder.tav");
    EXPECT_EQ(RunTavsim({"--out", (dir.path / "folder.tav").string()}).status, 1);
    EXPECT_TRUE(fs::is_empty(dir.path / "folder.tav"));
    // Only big.tav and folder.tav remain; the missing folder was not created.
    EXPECT_EQ(dir.Names().size(), 2u);
}

TEST(TavsimOut, RemovesWhatARunKilledHalfWayLeftBesideItsTarget) {
    TempDir dir;
    // A hidden name made of a dot, the target's name and a suffix is what a killed run leaves
    // beside exp.tav.
    WriteAll(dir.path / ".exp.tav.Ab12Cd", std::string(3000, 'x')); // a run killed half-way
    // The same pattern for another target, which a run for exp.tav must leave alone.
    WriteAll(dir.path / ".other.tav.Ab12Cd", "not this target's");
    ASSERT_EQ(RunTavsim({"--out", (dir.path / "exp.tav").string()}).status, 0);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{".other.tav.Ab12Cd", "exp.tav"}));
}

TEST(TavsimOut, NoLogOfOtherRecordsStaysBesideTheFileWritten) {
    TempDir dir;
    const fs::path file = dir.path / "x.tav";
    const std::string stale =
        "09:00:00  record 1  tubocurarine 2E-6 M\n09:00:01  record 1  recorded\n";
    WriteAll(dir.path / "x.log", stale);
    // Without a scenario no log is written: the earlier one is kept aside, saying where.
    const RunResult plain = RunTavsim({"--sweeps", "1", "--out", file.string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The earlier x.log is renamed x.refused.log with its bytes unchanged, and the message gives
    // the new path.
    EXPECT_NE(plain.err.find("kept as " + (dir.path / "x.refused.log").string()), std::string::npos)
        << plain.err;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"x.refused.log", "x.tav"}));
    EXPECT_EQ(ReadAll(dir.path / "x.refused.log"), stale);

    // Under a scenario the log is written with the file, and is the file's own at Load; a link
    // that another user planted in a group's folder is moved aside, never written through.
    WriteAll(dir.path / "s.tavs", "title=Lab\nstim=nerve\n");
    const fs::path group = dir.path / "group";
    fs::create_directory(group);
    // Mode 02770 sets the setgid bit and gives owner and group full access, as in a group's shared
    // folder.
    ASSERT_EQ(::chmod(group.c_str(), 02770), 0);
    const fs::path victim = dir.path / "victim.txt";
    WriteAll(victim, "precious\n");
    fs::create_symlink(victim, group / "lab1.log");
    // The link's owner is changed to a uid other than the runner's, so it looks like another
    // user's link.
    ASSERT_EQ(::lchown((group / "lab1.log").c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)),
              0);
    // Run once for a target in a plain folder and once for one in the group folder, where the
    // planted link stands on lab1.log.
    for (const fs::path& out : {file, group / "lab1.tav"}) {
        SCOPED_TRACE(out.string());
        const RunResult r = RunTavsim(
            {"--scenario", (dir.path / "s.tavs").string(), "--seed", "3", "--out", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // The log is written beside the file under a scenario and starts with the records'
        // fingerprint.
        EXPECT_TRUE(ReadAll(LogPathFor(out)).starts_with("records fingerprint ")) << r.err;
        std::vector<std::string> warnings;
        // Loading the written file back must raise no warning, which shows the log belongs to
        // these records.
        Experiment experiment([&](const std::string& w) { warnings.push_back(w); }, dir.path);
        ASSERT_TRUE(experiment.NewExperiment().has_value());
        ASSERT_TRUE(experiment.Load(out).has_value());
        EXPECT_TRUE(warnings.empty()) << warnings[0];
        // The log records the seed given on the command line.
        EXPECT_NE(experiment.Log().Text().find("seed 3"), std::string::npos);
    }
    // The link's target keeps its bytes, and the link itself is moved aside under the refused
    // name.
    EXPECT_EQ(ReadAll(victim), "precious\n");
    EXPECT_TRUE(fs::is_symlink(group / "lab1.refused.log"));
}

TEST(TavsimOut, InterruptedRunLeavesNoFile) {
    TempDir dir;
    const fs::path file = dir.path / "long.tav";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's messages are discarded; only the files it leaves matter here.
        std::freopen("/dev/null", "w", stderr);
        ::execl(TAVSIM_PATH, TAVSIM_PATH, "--sweeps", "1000000", "--out", file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait for the temporary file beside the target, then interrupt.
    for (int i = 0; i < 500 && dir.Names().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(dir.Names().empty());
    ::kill(pid, SIGTERM);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // tavsim must end by the signal itself rather than exit, and must leave nothing in the folder,
    // not even the temporary file.
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM);
    EXPECT_TRUE(dir.Names().empty());
}

TEST(TavsimOut, TargetsThatAreNotRegularFilesAreRefused) {
    TempDir dir;
    const fs::path pipe = dir.path / "pipe.tav";
    const fs::path device = dir.path / "device.tav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    // A link to the running process's own standard output; following it would put the experiment
    // on stdout.
    fs::create_symlink("/proc/self/fd/1", dir.path / "stdout.tav");
    for (const fs::path& target : {pipe, device, dir.path / "stdout.tav"}) {
        SCOPED_TRACE(target.string());
        const RunResult r = RunTavsim({"--out", target.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("it is not a regular file"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // The pipe and the device remain what they were; the run did not replace them with files.
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
    // Only the three planted names remain.
    EXPECT_EQ(dir.Names().size(), 3u);
}

TEST(TavsimOut, DashWritesTheExperimentFileToStandardOutput) {
    TempDir dir;
    const fs::path file = dir.path / "nerve.tav";
    ASSERT_EQ(RunTavsim({"--stim", "nerve", "--sweeps", "2", "--out", file.string()}).status, 0);
    const RunResult r = RunTavsim({"--stim", "nerve", "--sweeps", "2", "--out", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Writing to "-" gives the same bytes as writing to a file, and nothing appears in the folder.
    EXPECT_EQ(r.out, ReadAll(file));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"nerve.tav"});
    // --out - and --csv would both use standard output, so the pair is refused with status 2.
    EXPECT_EQ(RunTavsim({"--out", "-", "--csv"}).status, 2);
}

// Opening a FIFO for reading waits for a writer, so a run that opened it would hang until the
// alarm. Status 1 with the message shows the file type is checked first.
TEST(TavsimDump, PipesAndDevicesAreRefusedAtOnce) {
    TempDir dir;
    const fs::path pipe = dir.path / "pipe.tav";
    const fs::path device = dir.path / "device.tav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    for (const fs::path& target : {pipe, device}) {
        for (const bool csv : {false, true}) {
            SCOPED_TRACE(target.string() + (csv ? " as CSV" : ""));
            std::vector<std::string> args = {"--dump", target.string()};
            if (csv)
                args.emplace_back("--csv");
            const RunResult r = RunTavsim(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(target.string() + ": it is not a regular file"), std::string::npos)
                << r.err;
        }
    }
}

// A small experiment file whose header lines `from` are replaced by `to`.
std::string EditedHeader(const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = ReadAll(file);
    std::string header = bytes.substr(0, 512);
    // Only the first match within the 512-byte header is replaced; the records are never searched.
    const size_t at = header.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    header.replace(at, from.size(), to);
    // Restores 512 bytes whether the text grew or shrank. For example, NR=2 becoming NR=50000000
    // grows by 7 bytes and takes 7 NULs from the padding.
    header.resize(512, '\0');
    return header + bytes.substr(512);
}

TEST(TavsimDump, ShowsWhatLoadingWouldLoad) {
    TempDir dir;
    const fs::path made = dir.path / "made.tav";
    ASSERT_EQ(RunTavsim({"--sweeps", "2", "--out", made.string()}).status, 0);
    const fs::path file = dir.path / "edited.tav";

    // A header that claims far more records than the file holds: only the two are shown.
    WriteAll(file, EditedHeader(made, "NR=2\r\n", "NR=50000000\r\n"));
    const RunResult csv = RunTavsim({"--dump", file.string(), "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    // The heading plus 1024 samples, with one column for each of the two stored records.
    EXPECT_EQ(Lines(csv.out).size(), 1025u);
    EXPECT_EQ(Lines(csv.out)[0], "time_ms,vm_mV_1,vm_mV_2");
    EXPECT_NE(csv.err.find("its header gives 50000000 records (NR=) but the file holds 2"),
              std::string::npos)
        << csv.err;
    const RunResult dump = RunTavsim({"--dump", file.string()});
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.out.find("records              2\n"), std::string::npos) << dump.out;

    // A negative count is refused as loading refuses it.
    WriteAll(file, EditedHeader(made, "NR=2\r\n", "NR=-3\r\n"));
    // A negative count is refused in both forms, with nothing on standard output.
    for (const bool asCsv : {false, true}) {
        std::vector<std::string> args = {"--dump", file.string()};
        if (asCsv)
            args.emplace_back("--csv");
        const RunResult r = RunTavsim(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("its header gives -3 records (NR=)"), std::string::npos) << r.err;
    }

    // Without calibration keys the channel starts from a fresh experiment's, as loading does.
    WriteAll(file, EditedHeader(made, "YG0=1.00000004749745\r\nYAG0=1\r\n", ""));
    const RunResult bare = RunTavsim({"--dump", file.string()});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out.find("calibration 0 mV"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find(", gain 1,"), std::string::npos) << bare.out;
    EXPECT_EQ(bare.out.find("nan"), std::string::npos) << bare.out;
    const RunResult bareCsv = RunTavsim({"--dump", file.string(), "--csv"});
    EXPECT_EQ(bareCsv.status, 0);
    EXPECT_EQ(bareCsv.out.find("nan"), std::string::npos);
}

TEST(TavsimCsv, ExactTimesAndNoNegativeZero) {
    TempDir dir;
    const fs::path made = dir.path / "made.tav";
    ASSERT_EQ(RunTavsim({"--sweeps", "1", "--out", made.string()}).status, 0);
    // A negative calibration, and a first sample at the zero level (stored as 2048).
    std::string bytes = EditedHeader(made, "YG0=1.", "YG0=-1.");
    // Offset 1024 is taken as the first sample, low byte first, so 0x00 then 0x08 store the 2048
    // named above.
    bytes[1024] = 0x00;
    bytes[1025] = 0x08;
    const fs::path file = dir.path / "negative.tav";
    WriteAll(file, bytes);
    const RunResult r = RunTavsim({"--dump", file.string(), "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1025u);
    // The first sample is time 0 and value 0, with no minus sign.
    EXPECT_EQ(lines[1], "0,0");
    const struct {
        size_t sample;
        const char* time;
    } rows[] = {{1, "0.01"}, {7, "0.07"}, {98, "0.98"}, {1022, "10.22"}, {1023, "10.23"}};
    for (const auto& row : rows)
        EXPECT_EQ(Fields(lines[row.sample + 1], ',')[0], row.time);

    // The record line's minimum is that zero too (the other samples are positive here).
    const auto dumped = Lines(RunTavsim({"--dump", file.string()}).out);
    ASSERT_FALSE(dumped.empty());
    const auto fields = Fields(dumped.back(), '\t');
    // min_mV is the second-to-last field of the last record line.
    EXPECT_EQ(fields[fields.size() - 2], "0");
}

// A number that follows `key` in `text` (the first after it).
double NumberAfter(const std::string& text, const std::string& key, size_t from = 0) {
    // Searching from `from` lets the caller pick the "m" and "se" that follow one estimate's name.
    const size_t at = text.find(key, from);
    if (at == std::string::npos)
        return NAN;
    // A missing key gives NaN, so an EXPECT_NEAR on the result fails.
    return ReadPoint(text.substr(at + key.size()));
}

TEST(TavsimAnalyse, EstimatesAgreeWithTheQuantaTheModelReleased) {
    TempDir dir;
    const fs::path file = dir.path / "low-calcium.tav";
    // Low calcium and raised magnesium for 200 nerve sweeps, with --truth printing each sweep's
    // quanta while the file is written.
    const RunResult made = RunTavsim({"--stim", "nerve", "--ion", "ca=0.5", "--ion", "mg=3",
                                      "--sweeps", "200", "--truth", "--out", file.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<std::string> truth = Lines(made.out);
    ASSERT_EQ(truth.size(), 201u);
    EXPECT_EQ(truth[0], "sweep,evoked_quanta,spontaneous_quanta");
    double released = 0;
    for (size_t i = 1; i < truth.size(); ++i) {
        const std::vector<std::string> f = Fields(truth[i], ',');
        ASSERT_EQ(f.size(), 3u);
        EXPECT_EQ(f[0], std::to_string(i));
        // Evoked quanta are read as decimals because the model can hold fractional quanta, as the
        // 3,4-diaminopyridine test shows.
        released += ReadPoint(f[1]);
        EXPECT_GE(std::stoi(f[2]), 1); // every sweep here has its spontaneous quantum
    }
    const double mean = released / 200;

    const RunResult json = RunTavsim({"--analyse", file.string(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    size_t records = 0;
    for (size_t at = json.out.find("{\"record\": "); at != std::string::npos;
         at = json.out.find("{\"record\": ", at + 1))
        ++records;
    // One JSON object per record, 200 in all.
    EXPECT_EQ(records, 200u);
    const struct {
        const char* name;
        double allowance; // beyond two standard errors
    } estimates[] = {{"\"direct\": ", 0.02}, {"\"failures\": ", 0.02}, {"\"variance\": ", 0}};
    for (const auto& e : estimates) {
        SCOPED_TRACE(e.name);
        const size_t at = json.out.find(e.name);
        ASSERT_NE(at, std::string::npos) << json.out;
        const double m = NumberAfter(json.out, "\"m\": ", at);
        const double se = NumberAfter(json.out, "\"se\": ", at);
        // Each estimate must lie within two standard errors of the true mean plus its allowance.
        // For example, se 0.05 with allowance 0.02 allows a distance of 0.12.
        EXPECT_NEAR(m, mean, 2 * se + e.allowance);
    }

    // The table: a heading, a line per record, then the estimates with their formulas.
    const RunResult text =
        RunTavsim({"--analyse", file.string(), "--threshold", "0.3", "--correct"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with(
        "record    epp_mV  failure  latency_ms  rise_ms  decay_ms  minis_mV\n     1  "))
        << text.out;
    // The threshold given on the command line is echoed with three decimals.
    EXPECT_NE(text.out.find("failure threshold 0.300 mV"), std::string::npos);
    EXPECT_NE(text.out.find("direct    m = "), std::string::npos);
}

TEST(TavsimAnalyse, TruthBesideTheSummaryAndAFileThatCannotBeRead) {
    const RunResult none = RunTavsim({"--sweeps", "2", "--truth"});
    // With no stimulus each sweep releases no evoked quanta and one spontaneous quantum.
    EXPECT_EQ(none.out, "sweep,evoked_quanta,spontaneous_quanta\n1,0,1\n2,0,1\n");
    // With 3,4-diaminopyridine the release sites are not a whole number, nor are the quanta
    // released from them: printed as the model holds them.
    const RunResult dap =
        RunTavsim({"--stim", "nerve", "--drug", "dap=1e-6", "--sweeps", "1", "--truth"});
    ASSERT_EQ(Lines(dap.out).size(), 2u) << dap.out;
    const std::vector<std::string> f = Fields(Lines(dap.out)[1], ',');
    ASSERT_EQ(f.size(), 3u);
    // The evoked count prints with a decimal point when the model holds a fraction.
    EXPECT_NE(f[1].find('.'), std::string::npos) << dap.out;
    TempDir dir;
    // A missing file given to --analyse gives status 1 and nothing on standard output.
    const RunResult missing = RunTavsim({"--analyse", (dir.path / "none.tav").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

// A record whose stored interval or calibration cannot be measured (once a 2.3e-10 ms interval
// sized the analysis's windows past the record's end) is left out with a note naming it; the
// other records are analysed.
TEST(TavsimAnalyse, RecordsWithUnusableStoredValuesAreLeftOutWithANote) {
    TempDir dir;
    const fs::path made = dir.path / "four.tav";
    ASSERT_EQ(RunTavsim({"--stim", "nerve", "--sweeps", "4", "--out", made.string()}).status, 0);
    const std::string bytes = ReadAll(made);
    // The size of one record, from the file length and its four records.
    const size_t recordBytes = (bytes.size() - 512) / 4;
    const struct {
        const char* name;
        int record;
        size_t offset; // in the record's analysis block
        float value;
        const char* note;
    } cases[] = {
        {"tiny interval", 2, 20, 2.3e-10f, "Record 2 left out: the stored sampling interval"},
        {"first record's interval", 1, 20, 2.3e-10f, "Record 1 left out: the stored sampling"},
        {"no interval", 3, 20, 0.0f, "Record 3 left out: the stored sampling interval"},
        {"interval not a number", 4, 20, NAN, "Record 4 left out: the stored sampling interval"},
        {"huge interval", 2, 20, 3e38f, "Record 2 left out: the stored sampling interval"},
        {"another interval", 3, 20, 0.02f, "Record 3 left out: sampled at another interval"},
        {"zero range", 2, 24, 0.0f, "Record 2 left out: the stored calibration"},
        {"range not a number", 2, 24, NAN, "Record 2 left out: the stored calibration"},
        {"infinite range", 4, 24, INFINITY, "Record 4 left out: the stored calibration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string crafted = bytes;
        // For example, record 2 at offset 20 is 512 + 1 × 2560 + 20 = 3092, given the 2560-byte
        // records checked earlier.
        const size_t at = 512 + static_cast<size_t>(c.record - 1) * recordBytes + c.offset;
        // The float's bytes are written in the machine's byte order into the record's block.
        std::memcpy(crafted.data() + at, &c.value, sizeof c.value);
        const fs::path file = dir.path / "crafted.tav";
        WriteAll(file, crafted);
        const RunResult run = RunTavsim({"--analyse", file.string(), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.note), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("{\"record\": " + std::to_string(c.record) + ","), std::string::npos)
            << run.out;
        // Another record must still be analysed: record 4, or record 3 when record 4 is the one
        // altered.
        EXPECT_NE(run.out.find("{\"record\": " + std::to_string(c.record == 4 ? 3 : 4) + ","),
                  std::string::npos)
            << run.out;
    }
}

namespace {

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // The order of directory iteration is unspecified, so the names are sorted before comparing.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text of every file in `folder`, one after another.
std::string EveryFile(const fs::path& folder) {
    std::string all;
    // The text follows directory iteration order; the uses here either search it or compare two
    // reads of the same unchanged folder.
    for (const auto& entry : fs::directory_iterator(folder))
        all += ReadAll(entry.path());
    return all;
}

} // namespace

TEST(TavsimScenario, SeedsGiveTheirOwnRecordsAndNoSeedTodays) {
    TempDir dir;
    WriteAll(dir.path / "plain.tavs", "title=Plain\nstim=nerve\n");
    WriteAll(dir.path / "class.tavs", "title=Class\nstim=nerve\nvariation=student\n");
    // Each call adds three sweeps and CSV output to the given arguments and returns the CSV text.
    auto truth = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--sweeps", "3", "--csv"});
        const RunResult r = RunTavsim(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string today = truth({"--stim", "nerve"});
    // A scenario with no seed and no variation gives the same records as the same stimulus given
    // as plain options.
    EXPECT_EQ(truth({"--scenario", (dir.path / "plain.tavs").string()}), today);
    // 4294967295, the largest 32-bit value, is accepted, one below the 4294967296 that is refused.
    const std::string seeded = truth({"--stim", "nerve", "--seed", "4294967295"});
    EXPECT_NE(seeded, today);
    EXPECT_EQ(truth({"--stim", "nerve", "--seed", "4294967295"}), seeded);
    // Seed 0 is a seed of its own and does not mean "no seed".
    EXPECT_NE(truth({"--stim", "nerve", "--seed", "0"}), seeded);

    // Each student's seed: the same records on every run, other records for another seed.
    const std::string class_ = (dir.path / "class.tavs").string();
    const RunResult ann = RunTavsim({"--scenario", class_, "--seed", "11", "--csv"});
    ASSERT_EQ(ann.status, 0) << ann.err;
    EXPECT_EQ(RunTavsim({"--scenario", class_, "--seed", "11", "--csv"}).out, ann.out);
    EXPECT_NE(RunTavsim({"--scenario", class_, "--seed", "12", "--csv"}).out, ann.out);
    // A variation=student scenario needs --seed, so this run is refused with status 2.
    const RunResult noSeed = RunTavsim({"--scenario", class_});
    EXPECT_EQ(noSeed.status, 2);
    EXPECT_NE(noSeed.err.find("--seed"), std::string::npos) << noSeed.err;
}

TEST(TavsimScenario, AnIonOptionChangesThatIonAlone) {
    TempDir dir;
    const fs::path scenario = dir.path / "bath.tavs";
    // The scenario sets calcium and magnesium, and the command line changes sodium alone.
    WriteAll(scenario, "stim=nerve\nion=ca=0.25\nion=mg=1.25\n");
    const fs::path out = dir.path / "a.tav";
    const RunResult r = RunTavsim({"--scenario", scenario.string(), "--ion", "na=150", "--sweeps",
                                   "1", "--out", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = ReadAll(dir.path / "a.log");
    // The log must show the sodium given and must not show the scenario's calcium or magnesium
    // altered.
    EXPECT_NE(log.find("external Na 150 mM"), std::string::npos) << log;
    EXPECT_EQ(log.find("external Ca 0.2 "), std::string::npos) << log;
    EXPECT_EQ(log.find("external Mg 1.2 "), std::string::npos) << log;
}

TEST(TavsimScenario, TheHiddenDrugsNameIsInNoOutput) {
    TempDir dir;
    const fs::path scenario = dir.path / "unknown.tavs";
    WriteAll(scenario, "title=Which drug?\nstim=nerve\nunknown=tub\nlock=drugs\nlock=ions\n"
                       "lock=stimulus\n");
    const fs::path out = dir.path / "out";
    fs::create_directory(out);
    std::string seen;
    // Four output forms: a file with its log, CSV, truth, and a plain run; everything printed or
    // written is gathered to be searched.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--out", (out / "a.tav").string()},
          {"--csv"},
          {"--truth"},
          {}}) {
        // Ann gives drug x, the scenario's hidden drug, at 2e-6.
        std::vector<std::string> args = {"--scenario", scenario.string(), "--student", "Ann",
                                         "--drug",     "x=2e-6",          "--sweeps",  "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = RunTavsim(args);
        ASSERT_EQ(r.status, 0) << r.err;
        seen += r.out + r.err;
    }
    seen += EveryFile(out);
    EXPECT_NE(seen.find("drug X 2E-6 M"), std::string::npos) << seen; // the log beside a.tav
    EXPECT_NE(seen.find("scenario \"Which drug?\", student Ann"), std::string::npos);
    // Neither the short name nor the full name of the hidden drug may appear anywhere.
    for (const char* name : {"tub", "Tubocurarine"})
        EXPECT_EQ(seen.find(name), std::string::npos) << name;

    // What the scenario locks is refused, nothing written.
    for (const std::vector<std::string>& locked : {std::vector<std::string>{"--drug", "neo=1e-7"},
                                                   {"--ion", "ca=1"},
                                                   {"--stim", "muscle"}}) {
        std::vector<std::string> args = {"--scenario", scenario.string(), "--out",
                                         (dir.path / "locked.tav").string()};
        args.insert(args.end(), locked.begin(), locked.end());
        const RunResult r = RunTavsim(args);
        EXPECT_EQ(r.status, 2) << locked[0];
        EXPECT_NE(r.err.find("locks"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.path / "locked.tav"));

    WriteAll(dir.path / "bad.tavs", "title=t\n# fine\nion=ca=lots\n");
    const RunResult bad = RunTavsim({"--scenario", (dir.path / "bad.tavs").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.tavs, line 3: ion=ca needs a concentration"), std::string::npos)
        << bad.err;
}

TEST(TavsimClass, APackPerRosterWithTheKeyOfEachStudentsOwnPreparation) {
    TempDir dir;
    const std::string scenario = "# the class\ntitle=Identify the unknown drug\nstim=nerve\n"
                                 "ion=ca=1\nunknown=random\nvariation=student\nseed=1\n";
    WriteAll(dir.path / "class.tavs", scenario);
    // The roster holds a byte order mark, padding spaces, CRLF, a blank line, a comment line, a
    // name with a quote and a comma, a path-like name, and a name that clashes with another once
    // case is ignored.
    WriteAll(dir.path / "roster.txt",
             "\xEF\xBB\xBF Ann Smith \r\n\n# not a student\nZo\xC3\xAB \xC3\x9Cnal\nO'Brien, "
             "\"Pat\"\n../etc/passwd\nann_smith\n");
    const fs::path pack = dir.path / "pack";
    const std::vector<std::string> args = {"--class",   (dir.path / "class.tavs").string(),
                                           "--roster",  (dir.path / "roster.txt").string(),
                                           "--out-dir", pack.string()};
    const RunResult r = RunTavsim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Names become file names: spaces and punctuation turn into single underscores, the path
    // becomes etc_passwd, and ann_smith, which clashes with Ann_Smith, takes -2.
    EXPECT_EQ(NamesIn(pack),
              (std::vector<std::string>{"Ann_Smith.tavs", "O_Brien_Pat.tavs",
                                        "Zo\xC3\xAB_\xC3\x9Cnal.tavs", "ann_smith-2.tavs",
                                        "etc_passwd.tavs", "marking-key.csv"}));

    const std::vector<std::string> key = Lines(ReadAll(pack / "marking-key.csv"));
    ASSERT_EQ(key.size(), 6u);
    EXPECT_EQ(key[0], "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content,class_secret");
    // The secret is the last cell of a key row: 32 lowercase hex digits.
    const std::string secret = key[1].substr(key[1].rfind(',') + 1);
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    const std::vector<std::string> files = {"Ann_Smith.tavs", "Zo\xC3\xAB_\xC3\x9Cnal.tavs",
                                            "O_Brien_Pat.tavs", "etc_passwd.tavs",
                                            "ann_smith-2.tavs"};
    const std::vector<std::string> names = {"Ann Smith", "Zo\xC3\xAB \xC3\x9Cnal",
                                            "O'Brien, \"Pat\"", "../etc/passwd", "ann_smith"};
    std::set<std::string> seeds;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const ScenarioRead own = ReadScenarioFile(pack / files[i]);
        ASSERT_TRUE(own.ok()) << own.error.message;
        EXPECT_EQ(own.scenario.student, names[i]);
        ASSERT_TRUE(own.scenario.seed.has_value());
        // Each student gets a seed different from the class seed 1.
        EXPECT_NE(*own.scenario.seed, 1u);
        seeds.insert(std::to_string(*own.scenario.seed));
        // The key's row: this student's figures, from the model itself at the scenario's bath.
        const FileResultOf<ScenarioSession> start =
            StartSession(own.scenario, std::nullopt, std::nullopt);
        ASSERT_TRUE(start.has_value());
        // Noise-free figures from the student's starting model: resting potential with 2 decimals,
        // MEPP with 3, and quantal content with 2.
        const NoiseFreeFigures f = ComputeNoiseFreeFigures(StartingModel(*start));
        const std::string figures = PointFixed(f.restingMv, 2) + "," + PointFixed(f.meppMv, 3) +
                                    "," + PointFixed(f.quantalContent, 2);
        // The third name holds a comma and quotes, so its key cell is quoted and the inner quotes
        // are doubled.
        const std::string student = i == 2 ? "\"O'Brien, \"\"Pat\"\"\"" : names[i];
        EXPECT_EQ(key[i + 1], student + "," + std::to_string(*own.scenario.seed) + "," +
                                  std::string(RowOf(*start->unknown).commandName) + "," + figures +
                                  "," + secret);
        // Each student's scenario keeps the class scenario's text, its comment line included.
        EXPECT_NE(ReadAll(pack / files[i]).find("# the class\ntitle=Identify"), std::string::npos);
    }
    // All five seeds differ.
    EXPECT_EQ(seeds.size(), files.size());

    // A second pack into the same folder changes nothing.
    const std::string before = EveryFile(pack);
    const RunResult again = RunTavsim(args);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds"), std::string::npos) << again.err;
    // The refused second run leaves every file's bytes as they were.
    EXPECT_EQ(EveryFile(pack), before);

    WriteAll(dir.path / "twice.txt", "Ann\nBob\nANN\n");
    const RunResult twice =
        RunTavsim({"--class", (dir.path / "class.tavs").string(), "--roster",
                   (dir.path / "twice.txt").string(), "--out-dir", (dir.path / "other").string()});
    EXPECT_EQ(twice.status, 1);
    // Ann and ANN are one student; the message names both lines and no key is written.
    EXPECT_NE(twice.err.find("lines 1 and 3"), std::string::npos) << twice.err;
    EXPECT_FALSE(fs::exists(dir.path / "other" / "marking-key.csv"));
}

TEST(TavsimClass, ThePackAppearsWholeOrNotAtAll) {
    TempDir dir;
    WriteAll(dir.path / "class.tavs", "title=t\nstim=nerve\nunknown=random\n");
    std::string roster;
    // A thousand students, so the run lasts long enough for a signal to arrive partway.
    for (int i = 0; i < 1000; ++i)
        roster += "Student " + std::to_string(i) + "\n";
    WriteAll(dir.path / "roster.txt", roster);
    const fs::path pack = dir.path / "pack";
    auto args = [&](const fs::path& out) {
        return std::vector<std::string>{"--class",   (dir.path / "class.tavs").string(),
                                        "--roster",  (dir.path / "roster.txt").string(),
                                        "--out-dir", out.string()};
    };
    // What a run killed with SIGKILL left: a hidden folder of the target's, half filled.
    const std::string killed = ".pack.Ab12Cd";
    fs::create_directory(dir.path / killed);
    WriteAll(dir.path / killed / "Student_0.tavs", "half");
    // True while a hidden pack folder other than the planted one exists, i.e. while this run is
    // filling its own.
    auto hiddenFolderBeingFilled = [&] {
        for (const std::string& name : dir.Names())
            if (name.starts_with(".pack.") && name != killed)
                return true;
        return false;
    };
    // A signal while the students are prepared, and one once the files are being written.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::vector<std::string> a = args(pack);
            std::vector<char*> argv{const_cast<char*>(TAVSIM_PATH)};
            for (std::string& text : a)
                argv.push_back(text.data());
            argv.push_back(nullptr);
            ::execv(TAVSIM_PATH, argv.data());
            ::_exit(127);
        }
        // SIGINT after 100 ms lands while students are prepared; SIGTERM waits, polling for up to
        // 60 seconds, until the hidden folder is being filled.
        if (signal == SIGINT)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        else
            for (int i = 0; i < 60000 && !hiddenFolderBeingFilled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, signal);
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        // Whenever the signal came: the whole pack, or nothing of it and no hidden folder.
        if (WIFSIGNALED(wstatus)) {
            EXPECT_EQ(WTERMSIG(wstatus), signal);
            EXPECT_FALSE(fs::exists(pack));
            EXPECT_FALSE(hiddenFolderBeingFilled());
        } else {
            EXPECT_EQ(WEXITSTATUS(wstatus), 0);
            EXPECT_EQ(NamesIn(pack).size(), 1001u);
            // The pack is removed so the next signal's run starts without it.
            fs::remove_all(pack);
        }
    }
    // An empty folder is filled; a folder holding anything is refused, changed in nothing.
    fs::create_directory(pack);
    // An existing empty folder is filled.
    const RunResult made = RunTavsim(args(pack));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(NamesIn(pack).size(), 1001u);
    // The planted hidden folder from the killed run is gone as well.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"class.tavs", "pack", "roster.txt"}))
        << "what the killed run left is gone";
    struct stat key {};
    ASSERT_EQ(::stat((pack / "marking-key.csv").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u) << "the seeds are the teacher's alone";
    const fs::path notes = dir.path / "notes";
    fs::create_directory(notes);
    WriteAll(notes / "todo.txt", "mark lab 2");
    // A folder that holds anything is refused and left as it was.
    const RunResult refused = RunTavsim(args(notes));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("already holds files"), std::string::npos) << refused.err;
    EXPECT_EQ(NamesIn(notes), std::vector<std::string>{"todo.txt"});
}

TEST(TavsimClass, APackNeverGoesThroughAnotherUsersLink) {
    TempDir dir;
    WriteAll(dir.path / "class.tavs", "title=t\nstim=nerve\n");
    WriteAll(dir.path / "roster.txt", "Ann\nBob\n");
    const fs::path group = dir.path / "group"; // a group's shared folder
    fs::create_directory(group);
    ASSERT_EQ(::chmod(group.c_str(), 02770), 0);
    fs::create_directory(dir.path / "victim");
    // The pack target is a link to another folder, owned by another uid in a setgid group folder.
    fs::create_directory_symlink(dir.path / "victim", group / "lab1");
    ASSERT_EQ(::lchown((group / "lab1").c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)), 0);
    const RunResult r =
        RunTavsim({"--class", (dir.path / "class.tavs").string(), "--roster",
                   (dir.path / "roster.txt").string(), "--out-dir", (group / "lab1").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("another user made"), std::string::npos) << r.err;
    // The link's target stays empty, and the group folder holds only the link.
    EXPECT_TRUE(fs::is_empty(dir.path / "victim"));
    EXPECT_EQ(NamesIn(group), std::vector<std::string>{"lab1"});
}

TEST(TavsimMark, ALargeClassIsMarked) {
    TempDir dir;
    std::string key = "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content\n";
    std::string answers = "student,quantity,value\n";
    for (int i = 0; i < 10000; ++i) {
        const std::string student = "Student with a long name number " + std::to_string(i);
        // Each key row gives the same truth, and each student gives four answers within its
        // allowance.
        key += student + "," + std::to_string(i) + ",dap,-82.00,2.000,40.00\n";
        // The drug's name holds a comma and is not quoted, so the cells after the quantity must be
        // read as one value.
        answers += student + ",unknown_drug,3,4-diaminopyridine\n" + student +
                   ",resting_mV,-82.5\n" + student + ",mepp_mV,2.01\n" + student +
                   ",quantal_content,39\n";
    }
    // The answers exceed 2 MiB, i.e. 2 << 20 = 2097152 bytes.
    ASSERT_GT(answers.size(), size_t{2} << 20);
    WriteAll(dir.path / "key.csv", key);
    WriteAll(dir.path / "answers.csv", answers);
    const RunResult r = RunTavsim({"--mark", (dir.path / "key.csv").string(), "--answers",
                                   (dir.path / "answers.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    // The heading plus 10000 students × 4 answers.
    ASSERT_EQ(rows.size(), 40001u);
    EXPECT_TRUE(std::all_of(rows.begin() + 1, rows.end(),
                            [](const std::string& row) { return VerdictCell(row) == "ok"; }));
}

TEST(TavsimClass, FormulasInNamesAreWrittenAsTextAndLookAlikeNamesAreOneStudent) {
    TempDir dir;
    WriteAll(dir.path / "class.tavs", "title=t\nstim=nerve\nunknown=random\nseed=1\n");
    // "Zoë" typed precomposed and decomposed, and "ÉLISE" and "élise", are one student each.
    const struct {
        std::string roster, says;
    } twice[] = {
        {"Zo\xC3\xAB\nBo\nZoe\xCC\x88\n", "lines 1 and 3"},
        {"\xC3\x89LISE\n\xC3\xA9lise\n", "lines 1 and 2"},
        {"O\xE2\x80\x99"
         "Brien\no'brien\n",
         "lines 1 and 2"},
    };
    for (const auto& t : twice) {
        WriteAll(dir.path / "twice.txt", t.roster);
        const RunResult r =
            RunTavsim({"--class", (dir.path / "class.tavs").string(), "--roster",
                       (dir.path / "twice.txt").string(), "--out-dir", (dir.path / "no").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(t.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "no" / "marking-key.csv"));
    }

    // Names that begin with =, +, - or @, plus the decomposed form and upper-case form of names
    // from the rows above.
    WriteAll(dir.path / "roster.txt", "=HYPERLINK(\"http://x\",\"click\")\n+cmd|' /C calc'!A0\n"
                                      "@SUM(1+1)\n-2+3\nZoe\xCC\x88\n\xC3\x89LISE\n");
    const fs::path pack = dir.path / "pack";
    const RunResult made =
        RunTavsim({"--class", (dir.path / "class.tavs").string(), "--roster",
                   (dir.path / "roster.txt").string(), "--out-dir", pack.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    // The decomposed name's file is named as the precomposed one's would be.
    EXPECT_TRUE(fs::exists(pack / "Zo\xC3\xAB.tavs"));
    const std::vector<std::string> key = Lines(ReadAll(pack / "marking-key.csv"));
    ASSERT_EQ(key.size(), 7u);
    // Each such name is written with a leading apostrophe. The first one is also quoted because it
    // holds quotes and commas.
    const char* const starts[] = {"\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\",",
                                  "'+cmd|' /C calc'!A0,",
                                  "'@SUM(1+1),",
                                  "'-2+3,",
                                  "Zoe\xCC\x88,",
                                  "\xC3\x89LISE,"};
    for (size_t i = 0; i < std::size(starts); ++i)
        EXPECT_TRUE(key[i + 1].starts_with(starts[i])) << key[i + 1];

    // Answers under the names as the students typed them, in another form or case: each is
    // marked against that student's row, and the verdicts hold the names as text again.
    // A key row's field `fromEnd` places from its end (3: mepp_mV, 4: resting_mV).
    const auto keyField = [&](size_t row, int fromEnd) {
        std::string_view line = key[row];
        for (int i = 1; i < fromEnd; ++i)
            line = line.substr(0, line.rfind(','));
        return std::string(line.substr(line.rfind(',') + 1));
    };
    // Key row 5 is the decomposed name's row.
    const std::string meppOfZoe = keyField(5, 3);
    WriteAll(dir.path / "answers.csv", "student,quantity,value\n"
                                       "'@sum(1+1),resting_mV,-1000\n"
                                       "Zo\xC3\xAB,mepp_mV," +
                                           meppOfZoe +
                                           "\n"
                                           "\xC3\xA9lise,mepp_mV,=1+1\n");
    const RunResult marked = RunTavsim({"--mark", (pack / "marking-key.csv").string(), "--answers",
                                        (dir.path / "answers.csv").string()});
    ASSERT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.err, "");
    const std::vector<std::string> verdicts = Lines(marked.out);
    const auto has = [&](const std::string& line) {
        return std::find(verdicts.begin(), verdicts.end(), line) != verdicts.end();
    };
    // Key row 3 is the row of '@SUM(1+1).
    const std::string restingOfSum = keyField(3, 4);
    // Resting potential has a fixed allowance of 2.00 mV, so -1000 is wrong, and off by the
    // absolute difference.
    EXPECT_TRUE(has("'@SUM(1+1),resting_mV,-1000," + restingOfSum + ",2.00," + restingOfSum +
                    ",wrong,off by " + PointFixed(std::fabs(-1000 - ReadPoint(restingOfSum)), 2) +
                    "; no records checked"))
        << marked.out;
    // MEPP's allowance is a tenth of the key's value, so an exact answer is ok. The verdict names
    // the student as the key holds it, not as typed.
    EXPECT_TRUE(has("Zoe\xCC\x88,mepp_mV," + meppOfZoe + "," + meppOfZoe + "," +
                    PointFixed(0.1 * ReadPoint(meppOfZoe), 3) + "," + meppOfZoe +
                    ",ok,no records checked"))
        << marked.out;
    // No verdict line may begin with =, +, -, @, a tab or a CR.
    for (const std::string& line : verdicts)
        EXPECT_FALSE(std::string_view("=+-@\t\r").find(line.front()) != std::string_view::npos)
            << line;
    // The answer "=1+1" appears with a leading apostrophe.
    EXPECT_NE(marked.out.find(",mepp_mV,'=1+1,"), std::string::npos) << marked.out;
}

TEST(TavsimMark, EachAnswerAgainstTheStudentsOwnTruth) {
    TempDir dir;
    WriteAll(dir.path / "key.csv",
             "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content\r\n"
             "Ann,1,dap,-82.00,2.000,40.00\r\n"
             "\"Lee, Bo\",2,,-86.50,1.500,8.00\r\n");
    // The heading is capitalised, and the answers carry padding, a quoted decimal comma, a minus
    // sign other than ASCII with a unit, a word in place of a number, and an unknown student.
    WriteAll(dir.path / "answers.csv", "Student,Quantity,Value\n"
                                       "Ann,unknown_drug, 3,4-Diaminopyridine \n"
                                       "Ann,resting_mV,-84.0\n"
                                       "Ann,mepp_mV,2.21\n"
                                       "ann,quantal_content,\"30,0\"\n"
                                       "\"Lee, Bo\",resting_mV,\xE2\x88\x92"
                                       "84.4 mV\n"
                                       "\"Lee, Bo\",mepp_mV,1.35\n"
                                       "\"Lee, Bo\",quantal_content,ten\n"
                                       "Max,resting_mV,-80\n");
    const RunResult r = RunTavsim({"--mark", (dir.path / "key.csv").string(), "--answers",
                                   (dir.path / "answers.csv").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Allowances: resting 2.00, MEPP a tenth, quantal content a quarter. Ann's 2.21 against 2.000
    // is off by 0.210, more than 0.200, so wrong; her 30,0 against 40.00 is off by exactly 10.00,
    // so ok.
    EXPECT_EQ(r.out, "student,quantity,answer,expected,allowance,truth,verdict,reason\n"
                     "Ann,unknown_drug,\"3,4-Diaminopyridine\",dap,,dap,ok,no records checked\n"
                     "Ann,resting_mV,-84.0,-82.00,2.00,-82.00,ok,no records checked\n"
                     "Ann,mepp_mV,2.21,2.000,0.200,2.000,wrong,off by 0.210; no records checked\n"
                     "Ann,quantal_content,\"30,0\",40.00,10.00,40.00,ok,no records checked\n"
                     "\"Lee, Bo\",resting_mV,\xE2\x88\x92"
                     "84.4 mV,-86.50,2.00,-86.50,wrong,off by 2.10; no records checked\n"
                     "\"Lee, Bo\",mepp_mV,1.35,1.500,0.150,1.500,ok,no records checked\n"
                     "\"Lee, Bo\",quantal_content,ten,8.00,2.00,8.00,wrong,not a number; no "
                     "records checked\n");
    EXPECT_NE(r.err.find("no student Max"), std::string::npos) << r.err;

    WriteAll(dir.path / "notakey.csv", "student,seed\nAnn,1\n");
    WriteAll(dir.path / "broken.csv", "student,quantity,value\nAnn,\"resting_mV,-80\n");
    // A message is whole, a NUL in a name included.
    WriteAll(dir.path / "nul.csv", std::string("student,seed,unknown_drug,resting_mV,mepp_mV,"
                                               "quantal_content\nA\0B,1,,-1,1,1\nA\0B,2,,-1,1,1\n",
                                               89));
    const struct {
        std::string key, answers, says;
    } unreadable[] = {
        {"notakey.csv", "answers.csv", "is not student,seed,unknown_drug"},
        {"missing.csv", "answers.csv", "cannot read the marking key"},
        {"key.csv", "broken.csv", "line 2: a quoted field is not closed"},
        {"key.csv", "key.csv", "its first line is not student,quantity,value"},
        {"nul.csv", "answers.csv", "line 3: A\\x00B has a row already"},
    };
    for (const auto& u : unreadable) {
        const RunResult bad = RunTavsim(
            {"--mark", (dir.path / u.key).string(), "--answers", (dir.path / u.answers).string()});
        EXPECT_EQ(bad.status, 1) << u.says;
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find(u.says), std::string::npos) << bad.err;
    }
}

TEST(TavsimMark, AnswersAsSpreadsheetsAndPeopleWriteThem) {
    TempDir dir;
    WriteAll(dir.path / "key.csv", "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content\n"
                                   "Zo\xC3\xAB M\xC3\xBCller,1,dap,-82.00,2.000,1.50\n"
                                   "Se\xC3\xA1n O'Brien,2,,-86.50,1.500,0.80\n");
    // Semicolons and decimal commas, a byte order mark and CR LF; "Zoë" with a combining
    // diaeresis, "O’Brien" with a typographic apostrophe.
    WriteAll(dir.path / "answers.csv",
             "\xEF\xBB\xBFstudent;quantity;value\r\n"
             "Zoe\xCC\x88 Mu\xCC\x88ller;unknown_drug;3,4-diaminopyridine\r\n"
             "ZOE\xCC\x88 MU\xCC\x88LLER;resting_mV;-82,3\r\n"
             "Zo\xC3\xAB M\xC3\xBCller;mepp_mV;2,01 mV\r\n"
             "se\xC3\xA1n o\xE2\x80\x99"
             "brien;quantal_content;0,81\r\n"
             "Nobody;quantal_content;1\r\n");
    const RunResult r = RunTavsim({"--mark", (dir.path / "key.csv").string(), "--answers",
                                   (dir.path / "answers.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    const auto verdictOf = [&](const std::string& start) {
        for (const std::string& row : rows)
            if (row.starts_with(start))
                return VerdictCell(row);
        return std::string("absent");
    };
    EXPECT_EQ(verdictOf("Zo\xC3\xAB M\xC3\xBCller,unknown_drug,"), "ok") << r.out;
    EXPECT_EQ(verdictOf("Zo\xC3\xAB M\xC3\xBCller,resting_mV,"), "ok") << r.out;
    EXPECT_EQ(verdictOf("Zo\xC3\xAB M\xC3\xBCller,mepp_mV,"), "ok") << r.out;
    // Zoë's quantal content is never answered, so it gets a verdict of missing.
    EXPECT_EQ(verdictOf("Zo\xC3\xAB M\xC3\xBCller,quantal_content,"), "missing") << r.out;
    EXPECT_EQ(verdictOf("Se\xC3\xA1n O'Brien,quantal_content,"), "ok") << r.out;
    EXPECT_EQ(verdictOf("Se\xC3\xA1n O'Brien,resting_mV,"), "missing") << r.out;
    // A missing answer still gets a line, with empty answer, expected, allowance and truth cells.
    EXPECT_NE(r.out.find("Se\xC3\xA1n O'Brien,resting_mV,,,,,missing,no answer\n"),
              std::string::npos)
        << r.out;
    // The name that matches no student is told, with the line, never dropped in silence.
    EXPECT_NE(r.err.find("line 6: no student Nobody in the key"), std::string::npos) << r.err;
}

// A small class as a teacher runs it: a pack, each student's records made as the window makes
// them (with the log beside them), answers handed in, and the records checked at marking.
struct SmallClass {
    TempDir dir;
    fs::path pack = dir.path / "pack";
    fs::path work = dir.path / "work";

    // The pack uses low calcium, raised magnesium, a random unknown drug, a seed per student and
    // locked drugs; work is where records are handed in.
    explicit SmallClass(const std::string& roster) {
        WriteAll(dir.path / "class.tavs",
                 "title=Lab 2\nstim=nerve\nion=ca=0.5\nion=mg=2\nunknown=random\n"
                 "variation=student\nlock=drugs\n");
        WriteAll(dir.path / "roster.txt", roster);
        const RunResult made =
            RunTavsim({"--class", (dir.path / "class.tavs").string(), "--roster",
                       (dir.path / "roster.txt").string(), "--out-dir", pack.string()});
        EXPECT_EQ(made.status, 0) << made.err;
        fs::create_directory(work);
    }
    // Records `sweeps` sweeps under `scenario` as work/NAME.tav; the quanta released, per sweep.
    std::vector<double> Record(const fs::path& scenario, const std::string& name, int sweeps,
                               std::vector<std::string> more = {}) const {
        // --truth with --key prints each sweep's quanta, and a seeded preparation needs the key
        // for that.
        std::vector<std::string> args = {"--scenario",
                                         scenario.string(),
                                         "--sweeps",
                                         std::to_string(sweeps),
                                         "--truth",
                                         "--key",
                                         (pack / "marking-key.csv").string(),
                                         "--out",
                                         (work / (name + ".tav")).string()};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult r = RunTavsim(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<double> quanta;
        // The heading line is skipped, and each line's evoked quanta are read as a decimal.
        for (const std::string& line : Lines(r.out))
            if (!line.starts_with("sweep"))
                quanta.push_back(ReadPoint(Fields(line, ',')[1]));
        return quanta;
    }
    // The direct estimate of m and the mean MEPP of work/NAME.tav, as the analysis gives them.
    std::pair<std::string, std::string> Analysed(const std::string& name) const {
        const RunResult r = RunTavsim({"--analyse", (work / (name + ".tav")).string()});
        // Gives "?" when a label is absent, so an answer built from it is marked wrong.
        const auto after = [&](const std::string& label) {
            const size_t at = r.out.find(label);
            return at == std::string::npos ? std::string("?")
                                           : Fields(r.out.substr(at + label.size()), ' ')[0];
        };
        return {after("direct    m = "), after("mean MEPP ")};
    }
    // Takes the fourth cell, resting_mV, of the student's key row; the naive split holds for these
    // plain names.
    std::string KeyResting(const std::string& student) const {
        for (const std::string& line : Lines(ReadAll(pack / "marking-key.csv")))
            if (line.starts_with(student + ","))
                return Fields(line, ',')[3];
        return "?";
    }
    RunResult Mark(const std::string& answers, bool checked = true) const {
        WriteAll(dir.path / "answers.csv", "student,quantity,value\n" + answers);
        std::vector<std::string> args = {"--mark", (pack / "marking-key.csv").string(), "--answers",
                                         (dir.path / "answers.csv").string()};
        // With --work the answers are checked against the records handed in.
        if (checked)
            args.insert(args.end(), {"--work", work.string()});
        return RunTavsim(args);
    }
};

// The cells of the verdict line of `student`'s `quantity`.
std::vector<std::string> VerdictLine(const std::string& out, const std::string& student,
                                     const std::string& quantity) {
    for (const std::string& line : Lines(out)) {
        const std::vector<std::string> cells = CsvCells(line);
        if (cells.size() == 8 && cells[0] == student && cells[1] == quantity)
            return cells;
    }
    // Eight "(none)" cells when no line matches, so indexing the verdict and reason cells stays in
    // range.
    return std::vector<std::string>(8, "(none)");
}

TEST(TavsimMark, EachStudentJudgedOnTheirOwnRecords) {
    const SmallClass c("Ann\nBob\nCat\nDan\nEve\n");
    // Ann and Bob honest; Cat hands in Ann's records with her own log; Dan took the lock out of
    // his scenario and applied a named drug; Eve hands in nothing.
    const std::vector<double> quanta = c.Record(c.pack / "Ann.tavs", "Ann", 60);
    // Bob types a dose with more digits than a log line shows at a glance.
    c.Record(c.pack / "Bob.tavs", "Bob", 60, {"--drug", "x=1.23456e-9"});
    c.Record(c.pack / "Cat.tavs", "Cat", 60);
    // Cat's records become a copy of Ann's.
    fs::copy_file(c.work / "Ann.tav", c.work / "Cat.tav", fs::copy_options::overwrite_existing);
    std::string dan = ReadAll(c.pack / "Dan.tavs");
    // 11 is the length of "lock=drugs\n"; the copy without the lock is written outside the pack.
    dan.erase(dan.find("lock=drugs\n"), 11);
    WriteAll(c.dir.path / "Dan.tavs", dan);
    c.Record(c.dir.path / "Dan.tavs", "Dan", 30, {"--drug", "tub=2e-7"});

    const auto [annM, annMepp] = c.Analysed("Ann");
    const auto [bobM, bobMepp] = c.Analysed("Bob");
    std::string answers;
    // Every student answers with Ann's analysed numbers and the resting potential from their own
    // key row.
    for (const std::string s : {"Ann", "Bob", "Cat", "Dan"})
        answers += s + ",quantal_content," + annM + "\n" + s + ",mepp_mV," + annMepp + "\n" + s +
                   ",resting_mV," + c.KeyResting(s) + "\n";
    const RunResult r = c.Mark(answers);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<std::string> ann = VerdictLine(r.out, "Ann", "quantal_content");
    EXPECT_EQ(ann[6], "ok") << r.out;
    EXPECT_NEAR(ReadPoint(ann[3]), ReadPoint(annM), 0.0005);
    double mean = 0;
    for (double q : quanta)
        mean += q / static_cast<double>(quanta.size());
    // For Ann the truth is the mean of her own sweeps' evoked quanta, printed with three decimals.
    EXPECT_EQ(ann[5], PointFixed(mean, 3)) << "the truth of Ann's own sweeps";
    EXPECT_NE(ann[7].find("standard error"), std::string::npos) << ann[7];
    for (const std::string q : {"mepp_mV", "resting_mV"})
        EXPECT_EQ(VerdictLine(r.out, "Ann", q)[6], "ok") << r.out;

    // Bob's records are his own, but Ann's numbers are not his records' numbers.
    EXPECT_EQ(VerdictLine(r.out, "Bob", "resting_mV")[6], "ok") << r.out;
    // Bob's records differ from Ann's, so at least one of Ann's numbers is wrong for him.
    EXPECT_TRUE(VerdictLine(r.out, "Bob", "quantal_content")[6] == "wrong" ||
                VerdictLine(r.out, "Bob", "mepp_mV")[6] == "wrong")
        << r.out;
    const std::vector<std::string> cat = VerdictLine(r.out, "Cat", "quantal_content");
    EXPECT_EQ(cat[6], "not this student's records");
    EXPECT_EQ(cat[7], "record 1 differs from what this student's preparation makes");
    EXPECT_EQ(VerdictLine(r.out, "Dan", "mepp_mV")[6], "not this student's records") << r.out;
    const std::vector<std::string> eve = VerdictLine(r.out, "Eve", "quantal_content");
    EXPECT_EQ(eve[6], "not this student's records");
    EXPECT_NE(eve[7].find("no records handed in"), std::string::npos) << eve[7];

    // Records copied with their log name another student's seed; more records than the log
    // tells of are not this preparation's either.
    fs::copy_file(c.work / "Ann.log", c.work / "Cat.log", fs::copy_options::overwrite_existing);
    std::string log = ReadAll(c.work / "Bob.log");
    // Cuts Bob's log from record 60's "recorded" entry onward.
    log.erase(log.rfind("record 60  recorded"));
    // Drops whatever of that line is left after the last newline.
    log.erase(log.rfind('\n') + 1);
    WriteAll(c.work / "Bob.log", log);
    const RunResult again = c.Mark(answers);
    EXPECT_NE(VerdictLine(again.out, "Cat", "mepp_mV")[7].find("student Ann, seed"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(VerdictLine(again.out, "Bob", "mepp_mV")[7],
              "record 60 is in no log: it was not made by this student's preparation");

    // The class summary (only Ann's records are her own by now): each quantity across the class,
    // whose records failed, who answered nothing; its short report on standard error.
    const fs::path summary = c.dir.path / "summary.csv";
    // Zed is in no key row, so the summary gets an unmatched row.
    WriteAll(c.dir.path / "answers.csv", "student,quantity,value\n" + answers + "Zed,mepp_mV,1\n");
    const RunResult summed = RunTavsim({"--mark", (c.pack / "marking-key.csv").string(),
                                        "--answers", (c.dir.path / "answers.csv").string(),
                                        "--work", c.work.string(), "--summary", summary.string()});
    ASSERT_EQ(summed.status, 0) << summed.err;
    const std::vector<std::string> rows = Lines(ReadAll(summary));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "section,quantity,student,count,mean,sd,min,median,max,ok,wrong,missing,"
                       "not_their_records,reason");
    const auto row = [&](const std::string& start) {
        return std::count_if(rows.begin(), rows.end(),
                             [&](const std::string& r) { return r.starts_with(start); });
    };
    EXPECT_EQ(row("distribution,quantal_content,,1,"), 1) << ReadAll(summary);
    EXPECT_EQ(row("not their records,,Cat,"), 1);
    EXPECT_EQ(row("not their records,,Eve,"), 1);
    EXPECT_EQ(row("missing,,Eve,"), 1);
    EXPECT_EQ(row("missing,unknown_drug,Ann,"), 1);
    EXPECT_EQ(row("unmatched,,,"), 1);
    // The message counts the students marked and names the one who answered nothing.
    EXPECT_NE(summed.err.find("5 students marked"), std::string::npos) << summed.err;
    EXPECT_NE(summed.err.find("no answers from Eve"), std::string::npos) << summed.err;

    // Without --work nothing is checked, and the verdicts say so.
    const RunResult unchecked = c.Mark(answers, false);
    // Without --work every verdict says that no records were checked.
    EXPECT_EQ(VerdictLine(unchecked.out, "Cat", "resting_mV")[7], "no records checked");
}

TEST(TavsimTruth, ASeededPreparationsTruthOnlyWithTheKey) {
    const SmallClass c("Ann\nBob\n");
    const std::string ann = (c.pack / "Ann.tavs").string();
    const std::string key = (c.pack / "marking-key.csv").string();
    // The seed from Ann's file alone, on the command line or in her scenario: refused.
    const std::string seed =
        ReadAll(c.pack / "Ann.tavs").substr(ReadAll(c.pack / "Ann.tavs").find("seed=") + 5);
    // A seeded preparation's truth is refused, status 2 with nothing on standard output, whether
    // the seed comes from the scenario or from --seed.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--scenario", ann, "--truth"},
          {"--stim", "nerve", "--seed", seed.substr(0, seed.find('\n')), "--truth"}}) {
        const RunResult r = RunTavsim(args);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("needs --key KEY"), std::string::npos) << r.err;
    }
    // A key written by hand has no class secret; the key of another class gives no such seed.
    WriteAll(c.dir.path / "mine.csv",
             "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content\n"
             "Ann," +
                 seed.substr(0, seed.find('\n')) + ",,-80,1,1\n");
    const SmallClass other("Cat\n");
    // A key typed by hand has no class secret, and another class's key gives no student this seed;
    // both give status 1.
    for (const auto& [forged, says] :
         {std::pair<std::string, std::string>{(c.dir.path / "mine.csv").string(),
                                              "no class secret"},
          {(other.pack / "marking-key.csv").string(), "gives no student the seed"}}) {
        const RunResult r = RunTavsim({"--scenario", ann, "--truth", "--key", forged});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    const RunResult teacher =
        RunTavsim({"--scenario", ann, "--sweeps", "2", "--truth", "--key", key});
    EXPECT_EQ(teacher.status, 0) << teacher.err;
    // With the class's own key the truth is the heading and one line per sweep.
    EXPECT_EQ(Lines(teacher.out).size(), 3u) << teacher.out;
    // The key, which holds the secret and every seed, is the teacher's alone.
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The key is readable and writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
