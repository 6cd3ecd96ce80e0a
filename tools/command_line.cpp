/*
 * Turns the program's arguments into a CommandLine. Each word is split into an option and an
 * optional joined value, values are checked as they are read, and any bad value throws UsageError
 * naming the option. Options fall into teacher (pack and marking), analysis, dump/analyse and
 * simulation groups, and flags record which groups were seen. The combinations and the final
 * Action are decided only after the last word, so option order does not matter. The exceptions are
 * --help, which returns at once, and repeated options: the last value wins, while --drug and --ion
 * accumulate. UsageText is the help text that describes the same options.
 */
#include "command_line.h"

#include "base/drug_table.h"
#include "base/ion_table.h"
#include "text/concentration_text.h"
#include "text/text_case.h"
#include "text/text_numbers.h"
#include "text/unsafe_characters.h"
#include "tool_error.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace tavsim {

namespace {

// Splits "--name=value" into the option and its joined value.
struct Word {
    // `joined` is set only when the word starts with two dashes and holds an '='.
    std::string_view option;
    std::optional<std::string_view> joined;
};

// Splits at the first '=', so "--drug=tub=2 uM" gives "--drug" and "tub=2 uM". "tub=2" stays whole
// as the option and is later refused as an unexpected argument, and a single-dash word such as
// "-h=x" is not split either.
Word SplitWord(std::string_view arg) {
    const size_t eq = arg.find('=');
    if (arg.starts_with("--") && eq != std::string_view::npos)
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    return {arg, std::nullopt};
}

// Accepts digits only, so signs, spaces and "1e3" are refused, and leading zeros are fine ("007"
// is 7). The range is checked after each digit in 64 bits, where n ≤ INT32_MAX before the
// multiply, so the check itself cannot overflow. "2147483648" is refused at its last digit.
int32_t ParseSweeps(std::string_view text) {
    if (text.empty())
        throw UsageError("--sweeps needs a count");
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw UsageError("--sweeps takes a whole number of sweeps, not \"" + std::string(text) +
                             "\"");
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<int32_t>::max())
            throw UsageError("--sweeps " + std::string(text) + " is more sweeps than a file holds");
    }
    return static_cast<int32_t>(n);
}

// The match is exact and case-sensitive, so "Nerve" is refused.
tav::StimMode ParseStim(std::string_view text) {
    if (text == "none")
        return tav::StimMode::None;
    if (text == "nerve")
        return tav::StimMode::Nerve;
    if (text == "muscle")
        return tav::StimMode::Muscle;
    throw UsageError("--stim takes none, nerve or muscle, not \"" + std::string(text) + "\"");
}

// "a, b or c" of the command names in `table`.
template <typename Table> std::string NameList(const Table& table) {
    std::string list;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i > 0)
            list += i + 1 == table.size() ? " or " : ", ";
        list += table[i].commandName;
    }
    return list;
}

double ParseThreshold(std::string_view text) {
    double value = 0;
    // from_chars does not depend on the locale, skips no spaces and takes no leading '+'. "1,5"
    // stops at the comma, so `end` falls short and the text is refused. "inf", "nan", 0 and
    // negative values are refused as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || value <= 0)
        throw UsageError("--threshold takes a potential in mV above 0, not \"" + std::string(text) +
                         "\"");
    return value;
}

uint32_t ParseSeed(std::string_view text) {
    uint64_t value = 0;
    // The value is read into 64 bits so that 4294967296 is caught by the range check instead of
    // wrapping. "-1" is refused because from_chars takes no minus sign for unsigned types.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        value > std::numeric_limits<uint32_t>::max())
        throw UsageError("--seed takes a whole number from 0 to 4294967295, not \"" +
                         std::string(text) + "\"");
    return static_cast<uint32_t>(value);
}

std::string FileName(const Word& w, std::string_view value) {
    // Refuses an empty value such as "--scenario=". Any other text is kept exactly as given.
    if (value.empty())
        throw UsageError(std::string(w.option) + " needs a file name");
    return std::string(value);
}

// The options of the class pack and of marking; false when `w` is none of them.
bool TeacherOption(const Word& w, CommandLine& cl, const std::function<std::string_view()>& value) {
    // `value` is called only after a match, because calling it consumes the next argument, and
    // doing so for a non-teacher option would swallow that option's value.
    std::string* target = w.option == "--class"     ? &cl.classScenario
                          : w.option == "--roster"  ? &cl.roster
                          : w.option == "--out-dir" ? &cl.outDir
                          : w.option == "--mark"    ? &cl.markingKey
                          : w.option == "--answers" ? &cl.answers
                          : w.option == "--work"    ? &cl.workDir
                          : w.option == "--summary" ? &cl.summary
                                                    : nullptr;
    if (target == nullptr)
        return false;
    *target = FileName(w, value());
    return true;
}

// The class pack's or marking's action once every option is read; Simulate when neither.
CommandLine::Action TeacherAction(const CommandLine& cl, bool otherOption) {
    // Any one option of a group selects that group. --work and --summary are optional within
    // marking, but either of them alone still counts as marking and then fails the check below.
    const bool pack = !cl.classScenario.empty() || !cl.roster.empty() || !cl.outDir.empty();
    const bool mark =
        !cl.markingKey.empty() || !cl.answers.empty() || !cl.workDir.empty() || !cl.summary.empty();
    if (!pack && !mark)
        return CommandLine::Action::Simulate;
    // When both groups are given, the message names the pack's options, because `pack` is true.
    if ((pack && mark) || otherOption)
        throw UsageError(pack ? "--class, --roster and --out-dir take no other options"
                              : "--mark, --answers, --work and --summary take no other options");
    // "--class a --roster b" without --out-dir lands here.
    if (pack && (cl.classScenario.empty() || cl.roster.empty() || cl.outDir.empty()))
        throw UsageError("a class pack needs --class SCENARIO, --roster ROSTER and --out-dir DIR");
    if (mark && (cl.markingKey.empty() || cl.answers.empty()))
        throw UsageError("marking needs --mark KEY and --answers ANSWERS");
    return pack ? CommandLine::Action::ClassPack : CommandLine::Action::Mark;
}

TypedSetting ParseSetting(std::string_view option, std::string_view value, bool drug) {
    const size_t eq = value.find('=');
    const std::string_view name = value.substr(0, eq);
    // For "tub=2 uM", eq is 3, so name is "tub" and typed is "2 uM". "tub", "=2" and "tub=" are
    // all refused.
    if (eq == std::string_view::npos || name.empty() || eq + 1 == value.size())
        throw UsageError(std::string(option) + " takes NAME=" + (drug ? "CONC" : "MM") +
                         ", not \"" + std::string(value) + "\"");
    // UnknownDrugCommandName is matched in any letter case and is accepted as a drug name
    // alongside the table's drugs.
    const bool unknownDrug = drug && tav::EqualIgnoringCase(name, UnknownDrugCommandName);
    if (drug ? !tav::DrugNamed(name) && !unknownDrug : !tav::IonNamed(name))
        throw UsageError(std::string(drug ? "unknown drug \"" : "unknown ion \"") +
                         std::string(name) + "\" (" +
                         (drug ? NameList(tav::DrugTable) + ", or x for a scenario's unknown drug"
                               : NameList(tav::IonTable)) +
                         ")");
    const std::string_view typed = value.substr(eq + 1);
    const tav::ConcentrationReading reading = tav::ReadConcentration(
        typed, drug ? tav::ConcentrationOf::Drug : tav::ConcentrationOf::Ion);
    // Only the Read outcome is accepted. When the reader gives no problem text, a generic one is
    // used.
    if (reading.outcome != tav::ConcentrationReading::Outcome::Read)
        throw UsageError(std::string(option) + " " + std::string(value) + ": " +
                         (reading.problem.empty() ? "no concentration given" : reading.problem));
    // Keeps both the name and the concentration as typed. Only their validity is checked here.
    return {std::string(name), std::string(typed)};
}

// A stimulus box's text as the window reads it, "2,5 nA" as "2.5 nA" whatever the locale; text
// the sweep would read as no number ("abc", "2 5 nA") is refused rather than taken as 0.
std::string ParseBoxText(std::string_view option, std::string_view typed,
                         std::string_view example) {
    // Control characters are refused before the number check. The text returned is the converted
    // one, with points.
    const std::string text = tav::DecimalCommasAsPoints(typed);
    if (tav::text::FirstUnsafeCharacter(text))
        throw UsageError(std::string(option) + " \"" + std::string(typed) +
                         "\" holds a control character");
    if (!tav::ExtractNumber(text))
        throw UsageError(std::string(option) + " \"" + std::string(typed) +
                         "\" is not a number (type it as in its box: " + std::string(example) +
                         ")");
    return text;
}

} // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine cl;
    bool simulationOption = false;
    bool dump = false;
    bool analyse = false;
    bool analysisOption = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const Word w = SplitWord(args[i]);
        // A joined value is taken even when empty ("--out=" gives ""), so the callers check for
        // empty values themselves. Taking the next argument advances `i`, so the loop does not
        // read that value again as an option.
        auto value = [&]() -> std::string_view {
            if (w.joined)
                return *w.joined;
            // A following option is not taken as the value ("--out --csv").
            if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
                throw UsageError(std::string(w.option) + " needs a value");
            return args[++i];
        };
        auto noValue = [&] {
            // A flag given a joined value, such as "--csv=yes", is refused.
            if (w.joined)
                throw UsageError(std::string(w.option) + " takes no value");
        };
        if (w.option == "--help" || w.option == "-h") {
            noValue();
            // Returns before any later word is examined, so "--help --bogus" asks for help. A bad
            // word before --help still throws first.
            cl.action = CommandLine::Action::Help;
            return cl;
        }
        if (w.option == "--csv") {
            noValue();
            cl.csv = true;
            continue;
        }
        if (w.option == "--dump" || w.option == "--analyse") {
            // --dump and --analyse share `dumpFile`, so the later file wins. Giving both is
            // refused after the loop.
            cl.dumpFile = std::string(value());
            if (cl.dumpFile.empty())
                throw UsageError(std::string(w.option) + " needs a file name");
            (w.option == "--dump" ? dump : analyse) = true;
            continue;
        }
        // Teacher options are tried before the rest, so they never set `simulationOption` or
        // `analysisOption`.
        if (TeacherOption(w, cl, value))
            continue;
        if (w.option == "--threshold" || w.option == "--correct" || w.option == "--json") {
            // Recorded so that TeacherAction and the --analyse check can refuse these options
            // outside analysis.
            analysisOption = true;
            if (w.option == "--threshold") {
                cl.thresholdMv = ParseThreshold(value());
            } else {
                noValue();
                (w.option == "--correct" ? cl.correct : cl.json) = true;
            }
            continue;
        }
        // Every word not caught above counts as a simulation option, including the unknown ones
        // that throw below.
        simulationOption = true;
        if (w.option == "--stim") {
            cl.stimulus.mode = ParseStim(value());
            cl.stimGiven = true;
        } else if (w.option == "--amplitude") {
            cl.stimulus.amplitudeText = ParseBoxText(w.option, value(), "5 nA");
            cl.amplitudeGiven = true;
        } else if (w.option == "--duration") {
            cl.stimulus.durationText = ParseBoxText(w.option, value(), "2 ms");
            cl.durationGiven = true;
        } else if (w.option == "--seed") {
            // Repeated single-valued options overwrite each other, so the last one given wins.
            cl.seed = ParseSeed(value());
        } else if (w.option == "--scenario") {
            cl.scenarioFile = FileName(w, value());
        } else if (w.option == "--student") {
            cl.student = std::string(value());
        } else if (w.option == "--drug") {
            // Drugs and ions accumulate in the order given.
            cl.drugs.push_back(ParseSetting(w.option, value(), true));
        } else if (w.option == "--ion") {
            cl.ions.push_back(ParseSetting(w.option, value(), false));
        } else if (w.option == "--sweeps") {
            cl.sweeps = ParseSweeps(value());
        } else if (w.option == "--truth") {
            noValue();
            cl.truth = true;
        } else if (w.option == "--key") {
            cl.truthKey = FileName(w, value());
        } else if (w.option == "--out") {
            cl.out = std::string(value());
            // An empty name is refused here. StandardOutputName is compared against `out` after
            // the loop.
            if (cl.out.empty())
                throw UsageError("--out needs a file name");
        } else if (w.option.starts_with("-")) {
            throw UsageError("unknown option " + std::string(w.option));
        } else {
            throw UsageError("unexpected argument \"" + std::string(args[i]) + "\"");
        }
    }
    // These combination checks need every word read, which is why they follow the loop.
    if (cl.out == StandardOutputName && cl.csv)
        throw UsageError("--out - and --csv cannot both write to standard output");
    if (cl.truth && (cl.csv || cl.out == StandardOutputName))
        throw UsageError("--truth writes to standard output: not with --csv or --out -");
    if (!cl.truthKey.empty() && !cl.truth)
        throw UsageError("--key goes with --truth");
    if (dump && analyse)
        throw UsageError("--dump and --analyse cannot be given together");
    if (cl.student && cl.scenarioFile.empty())
        throw UsageError("--student goes with --scenario");
    // Applying the unknown drug needs a scenario that defines it.
    for (const TypedSetting& d : cl.drugs)
        if (tav::EqualIgnoringCase(d.name, UnknownDrugCommandName) && cl.scenarioFile.empty())
            throw UsageError("--drug x applies a scenario's unknown drug: give --scenario FILE");
    // TeacherAction is told whether any non-teacher option was seen. A pack or marking action
    // returns at once, skipping the simulation checks below.
    cl.action = TeacherAction(cl, simulationOption || dump || analyse || analysisOption || cl.csv);
    if (cl.action != CommandLine::Action::Simulate)
        return cl;
    // Analysis options without --analyse are refused.
    if (analysisOption && !analyse)
        throw UsageError("--threshold, --correct and --json go with --analyse");
    // --dump and --analyse have already been made exclusive, so at most one of these blocks sets
    // the action. --analyse refuses --csv, while --dump accepts it.
    if (analyse) {
        if (simulationOption || cl.csv)
            throw UsageError("--analyse takes no simulation options, nor --csv");
        cl.action = CommandLine::Action::Analyse;
    }
    if (dump) {
        if (simulationOption)
            throw UsageError("--dump takes no simulation options, only --csv");
        cl.action = CommandLine::Action::Dump;
    }
    return cl;
}

// The returned view refers to a string literal, which lives for the whole program, so callers may
// keep it. The raw literal is printed exactly as laid out.
std::string_view UsageText() {
    return R"(Usage:
  tavsim [--stim none|nerve|muscle] [--amplitude TEXT] [--duration TEXT]
         [--drug NAME=CONC]... [--ion NAME=MM]... [--sweeps N] [--out FILE] [--csv]
  tavsim [simulation options] --truth [--key KEY] [--out FILE]
  tavsim [--seed N] [--scenario FILE [--student NAME]] [simulation options]
  tavsim --class SCENARIO --roster ROSTER --out-dir DIR
  tavsim --mark KEY --answers ANSWERS [--work DIR] [--summary FILE]
  tavsim --dump FILE [--csv]
  tavsim --analyse FILE [--threshold MV] [--correct] [--json]
  tavsim --help

Runs the simulated neuromuscular junction without a window, as the program does after
start-up: a fresh experiment, then N presses of "Do Sweep" (default 1).

  --stim KIND         none (default), nerve or muscle
  --amplitude TEXT    muscle stimulus in nA, as typed in its box (default " 5 nA")
  --duration TEXT     muscle stimulus in ms, as typed in its box (default " 2 ms")
  --drug NAME=CONC    apply a drug (tub, ttx, ctx, neo, dap, sux) at CONC, read as the drug
                      dialog reads it: a number with a point for decimals and a unit M, mM,
                      uM or nM; a bare number is in mol/l ("tub=2 uM", "tub=2e-6")
  --ion NAME=MM       external concentration of na, k, cl, ca or mg in mmol/l (a bare number
                      or with "mM"); all --ion values are typed into one ion dialog and
                      confirmed with its OK
  --sweeps N          number of sweeps to record (0 or more)
  --out FILE          write the records as an experiment file, byte for byte what saving the
                      experiment writes; FILE appears only once it is complete. FILE must be
                      a regular file or a new name (a pipe or device is refused); "-" writes
                      the file to standard output
  --csv               write the records to standard output as CSV: time_ms, then one column
                      of membrane potential in mV per record
  --seed N            draw the preparation's random numbers from seed N (0 to 4294967295):
                      the same seed and options give the same records, byte for byte.
                      Without a seed (and without a scenario's seed) every run makes the
                      same records, those of the window after start-up
  --scenario FILE     start from a scenario file: its bath, stimulus, unknown drug, seed and
                      student's preparation; the other options act on top of it, except
                      those the scenario locks. --seed replaces the scenario's seed
  --student NAME      with --scenario: the student running it, in place of the file's.
                      Under a scenario, --out FILE also writes the log beside FILE, as
                      saving does: the scenario's title, the student and the seed
  --drug x=CONC       with a scenario that has an unknown drug: apply it ("Drug X")
  --truth             print, per sweep, the quanta the nerve stimulus released and the
                      spontaneous quanta, as CSV (sweep,evoked_quanta,spontaneous_quanta),
                      in place of the summary; with --out FILE the file is written too.
                      With a seed (--seed, or a scenario's) the truth is the teacher's:
                      refused without --key KEY
  --key KEY           with --truth: the class pack's marking key that gives a student this
                      seed
  --dump FILE         print a data file's header and one line per record; with --csv, its
                      records as CSV (channel 0 of each record)
  --analyse FILE      the quantal analysis of an experiment file's records, as the analysis
                      window makes it: each record's end-plate potential, failure and
                      miniature potentials, then the three estimates of the mean quantal
                      content with their standard errors
  --threshold MV      failure threshold in mV (default: half the mean MEPP, never below
                      3 x the baseline's spread nor 0.2 mV)
  --correct           correct each end-plate potential for non-linear summation
  --json              the analysis as one JSON object
  --class SCENARIO    make a class pack: for every student named in --roster (one name a
                      line; blank lines and lines beginning with # are skipped), write
                      DIR/NAME.tavs (the scenario with student= and a fresh seed=, NAME made
                      safe for a file name) and DIR/marking-key.csv:
                      student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content (the
                      noise-free values of each student's preparation at the scenario's bath).
                      Nothing is written when DIR already holds any of these files
  --roster ROSTER     the class list for --class
  --out-dir DIR       the folder for --class (made when missing)
  --mark KEY          mark the answers in --answers (CSV: student,quantity,value, separated
                      by commas or semicolons; quantities as the key's columns) against a
                      marking key; prints CSV student,quantity,answer,expected,allowance,
                      truth,verdict,reason with ok, wrong or missing. Without --work no
                      records are checked: the resting potential within 2 mV, MEPP within
                      10 %, quantal content within 25 % of the key's noise-free figures,
                      the drug by its short or full name in any case
  --answers ANSWERS   the students' answers for --mark
  --work DIR          with --mark: check each student's records, DIR/NAME.tav with its log
                      beside it (NAME as the class pack named the student's .tavs; the key
                      must lie in its pack folder). Each student's preparation is replayed
                      from the pack's scenario and the actions in the log: records it does
                      not make are "not this student's records", naming the first record
                      that differs. The answers are held against the analysis of the
                      student's own records (all records, the direct estimate of m): resting
                      potential within 1 mV, MEPP and quantal content within 3 %; the truth
                      of those records (mean quanta released) is shown beside them
  --summary FILE      with --mark: write the class summary as CSV to FILE (each quantity's
                      answers across the class and verdicts, the students whose records are
                      not their own, the missing answers, answers naming no student) and a
                      short report of it to standard error

Without --out or --csv the records are summarised, one line each. Exit status: 0 done
(also once answers are marked, whatever the verdicts), 1 a file could not be read or
written, 2 the command line was not understood.
)";
}

} // namespace tavsim
