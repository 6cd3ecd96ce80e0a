// Scenarios: the file read and written back, lines refused with their numbers, a student's
// session (seeded records, the preparation's variation, the hidden drug) and its place in the
// experiment, where the hidden drug's name appears in nothing the student can see.

#include "classroom/scenario.h"
#include "classroom/scenario_session.h"
#include "classroom/session_model.h"
#include "comma_locale.h"
#include "experiment/experiment.h"
#include "experiment/experiment_state.h"
#include "experiment_fixture.h"
#include "model/applied_variation.h"
#include "model/membrane_step.h"
#include "model/model_fields.h"
#include "model/noise_free_figures.h"
#include "model/seed_streams.h"
#include "model/sweep.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tav;
using tav::testing::ExperimentFixture;
using tav::testing::ReadAll;
using tav::testing::TempDir;
using tav::testing::WriteAll;
namespace fs = std::filesystem;

namespace {

// A parse failure becomes a test failure naming its line, but the scenario read so far is still
// returned.
Scenario Parsed(const std::string& text) {
    const ScenarioRead read = ParseScenario(text);
    EXPECT_TRUE(read.ok()) << read.error.line << ": " << read.error.message;
    return read.scenario;
}

// Starts a session with no student name given, so the scenario's own is used, and with the seed if
// one is given; on failure, the reason fails the test and an empty session comes back.
ScenarioSession Session(const std::string& text, std::optional<uint32_t> seed = std::nullopt) {
    const FileResultOf<ScenarioSession> start = StartSession(Parsed(text), std::nullopt, seed);
    EXPECT_TRUE(start.has_value()) << start.error().reason;
    return start ? *start : ScenarioSession{};
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127, as in UTF-8 text.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every way the drug's name could show: its tavsim name, menu caption, dialog name and memo key.
void ExpectNoTraceOf(Drug drug, const std::string& text, const std::string& where) {
    // The memo key is the memo format's text before its '='; with no '=', it is the whole format.
    // Each name is sought without regard to case.
    const DrugRow& row = RowOf(drug);
    const std::string memoKey = std::string(row.memoFormat.substr(0, row.memoFormat.find('=')));
    for (std::string_view name : {row.menuCaption, row.dialogName, std::string_view(memoKey)})
        EXPECT_EQ(Lower(text).find(Lower(std::string(name))), std::string::npos)
            << name << " in " << where << ":\n"
            << text;
}

} // namespace

// The file begins with a byte-order mark and uses CRLF on its first lines. Keys, names and units
// are read without regard to case or the blanks around them. Repeated instructions lines are kept
// in order, a blank one and leading blanks included, while a repeated lock is kept once.
TEST(ScenarioFile, EveryKeyReadsBackAsWritten) {
    const std::string text = "\xEF\xBB\xBF# a class\r\n"
                             "title=Identify the unknown drug \xE2\x80\x94 Gr\xC3\xBCppe 2\r\n"
                             "instructions=Record a nerve-evoked end-plate potential.\n"
                             "instructions=\n"
                             "instructions=  Then apply Drug X at 2e-6 M.\n"
                             "stim=nerve\n"
                             "amplitude= 5 nA\n"
                             "duration= 2 ms\n"
                             "drug=neo=1e-7\n"
                             "drug=x=2E-6 M\n"
                             "ion=ca=0.5\n"
                             "ion=MG=4 mM\n"
                             "unknown=random\n"
                             "lock=ions\n"
                             "lock=stimulus\n"
                             "  LOCK = ions\n"
                             "variation=student\n"
                             "seed=4294967295\n"
                             "student=Zo\xC3\xAB \xC3\x9Cnal\n";
    const Scenario s = Parsed(text);
    EXPECT_EQ(s.title, "Identify the unknown drug \xE2\x80\x94 Gr\xC3\xBCppe 2");
    EXPECT_EQ(s.instructions,
              (std::vector<std::string>{"Record a nerve-evoked end-plate potential.", "",
                                        "  Then apply Drug X at 2e-6 M."}));
    EXPECT_EQ(s.stim, StimMode::Nerve);
    EXPECT_EQ(s.amplitude, " 5 nA");
    // drug=x gives a drug with no name, holding the concentration for the unknown.
    EXPECT_EQ(s.drugs, (std::vector<ScenarioDrug>{{Drug::NEO, 1e-7f}, {std::nullopt, 2e-6f}}));
    EXPECT_EQ(s.ions, (std::vector<ScenarioIon>{{Ion::Ca, 0.5f}, {Ion::Mg, 4.0f}}));
    EXPECT_EQ(s.unknown, (ScenarioUnknown{true, Drug::Tub}));
    EXPECT_EQ(s.locks, (std::vector<ScenarioLock>{ScenarioLock::Ions, ScenarioLock::Stimulus}));
    EXPECT_TRUE(s.variation);
    // The largest 32-bit value is accepted as a seed.
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_EQ(s.student, "Zo\xC3\xAB \xC3\x9Cnal");
    // Writing the scenario out and parsing it again gives the same scenario.
    EXPECT_EQ(Parsed(ScenarioText(s)), s);

    Scenario odd;
    odd.title = "t";
    // Eight significant digits and the largest float must survive the round trip, so the writer
    // keeps every digit a float needs.
    odd.drugs = {{Drug::TTX, 1.2345678e-7f}, {Drug::SUX, 3.4028235e38f}};
    odd.ions = {{Ion::Na, 0.1f}};
    odd.unknown = ScenarioUnknown{false, Drug::DAP};
    EXPECT_EQ(Parsed(ScenarioText(odd)), odd);
}

TEST(ScenarioFile, NumbersAreReadAndWrittenWithAPointWhateverTheLocale) {
    // Switches the process to a locale that writes a decimal comma, for as long as this object
    // lives.
    const tav::testing::CommaLocale comma;
    ASSERT_TRUE(comma.WritesAComma()) << tav::testing::CommaLocaleMissing;
    const Scenario s = Parsed("title=t\nion=ca=0.5\ndrug=x=2.5e-6\nunknown=neo\n");
    EXPECT_EQ(s.ions[0].millimolar, 0.5f);
    // Numbers come out with a point. Drugs are written before ions, whatever order they were read
    // in.
    EXPECT_EQ(ScenarioText(s), "title=t\ndrug=x=2.5e-06\nion=ca=0.5\nunknown=neo\n");
    EXPECT_FALSE(ParseScenario("ion=ca=0,5\n").ok());
    // A stimulus box's text is read as the window reads its box, a decimal comma included.
    EXPECT_EQ(Parsed("amplitude=2,5 nA\nduration=1,5 ms\n").amplitude, "2.5 nA");
    // The x concentration lands on the drug named by unknown=, here neostigmine.
    const TModelParameters start = StartingModel(*StartSession(s, {}, {}));
    EXPECT_EQ(start.NEO.Conc, 2.5e-6f);
}

TEST(ScenarioFile, ALineThatCannotBeReadRefusesTheWholeFileNamingIt) {
    const struct {
        std::string text;
        int32_t line;
        std::string says;
    } cases[] = {
        {"title=a\nstim=frog\n", 2, "stim takes none, nerve or muscle"},
        {"title=a\ntitle=b\n", 2, "given twice (first on line 1)"},
        {"# c\n\ndrug=tub=2e-6\ndrug=TUB=1e-6\n", 4, "drug tub is given twice"},
        {"drug=aspirin=1\n", 1, "unknown drug \"aspirin\""},
        {"drug=tub=2,5e-6\n", 1, "needs a concentration"},
        {"drug=tub=-1e-6\n", 1, "needs a concentration"},
        {"drug=tub=nan\n", 1, "needs a concentration"},
        {"drug=tub\n", 1, "drug takes NAME=CONC"},
        {"ion=ca=1e99\n", 1, "needs a concentration"},
        {"ion=zn=1\n", 1, "unknown ion"},
        {"seed=4294967296\n", 1, "seed takes a whole number"},
        {"seed=-1\n", 1, "seed takes a whole number"},
        {"seed=12 34\n", 1, "seed takes a whole number"},
        {"unknown=coffee\n", 1, "unknown takes a drug"},
        {"lock=everything\n", 1, "lock takes drugs, ions or stimulus"},
        {"variation=lots\n", 1, "variation takes none or student"},
        {"title=a\ncolour=red\n", 2, "unknown key \"colour\""},
        {"title=a\njust words\n", 2, "not KEY=value"},
        {"title=\n", 1, "title needs a text"},
        {"title=a\xFF\n", 1, "not UTF-8"},
        {"title=a\x01z\n", 1, "control character"},
        {"title=t\nstudent=Ann\xC2\x85\n", 2, "student holds U+0085, a control character"},
        {"title=Ann\xE2\x80\xAEtxt.exe\n", 1, "holds U+202E, a character that shows text in"},
        {"instructions=a\xE2\x81\xA6!\n", 1, "holds U+2066"},
        {"stim=\x1B[2J\n", 1, "not \"\\x1B[2J\""},
        {"amplitude=abc\n", 1, "amplitude needs a number as typed in its box (5 nA), not \"abc\""},
        {"duration=2 5 ms\n", 1, "duration needs a number"},
        {"title=a\ndrug=x=1e-6\n", 2, "no unknown= line"},
    };
    for (const auto& c : cases) {
        const ScenarioRead read = ParseScenario(c.text);
        EXPECT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error.line, c.line) << c.text;
        EXPECT_NE(read.error.message.find(c.says), std::string::npos)
            << c.text << " gave: " << read.error.message;
        // A refused file yields an empty scenario, not the lines read before the error.
        EXPECT_EQ(read.scenario, Scenario{});
    }
}

TEST(ScenarioFile, AFileThatIsNoTextFileIsRefusedAsAWhole) {
    TempDir dir;
    const ScenarioRead folder = ReadScenarioFile(dir.path);
    EXPECT_EQ(folder.error.line, 0);
    EXPECT_EQ(DescribeScenarioError(dir.path, folder.error),
              dir.path.string() + ": it is a folder");
    WriteAll(dir.path / "s.tavs", "title=a\nstim=up\n");
    // An error in a line is described as the path, the line number and the message.
    EXPECT_EQ(
        DescribeScenarioError(dir.path / "s.tavs", ReadScenarioFile(dir.path / "s.tavs").error)
            .rfind((dir.path / "s.tavs").string() + ", line 2: stim takes", 0),
        0u);
}

TEST(ScenarioFile, EachStudentsCopyReplacesStudentAndSeed) {
    const std::string text = "title=t\nseed=5\n# student=comment kept\nstudent=Old\nlock=drugs";
    // Existing student and seed lines are dropped, but a commented one stays. The new ones go at
    // the end, and the last line gains its missing newline.
    const std::string copy = ScenarioForStudent(text, "Ann, B", 77);
    EXPECT_EQ(copy, "title=t\n# student=comment kept\nlock=drugs\nstudent=Ann, B\nseed=77\n");
    const Scenario s = Parsed(copy);
    EXPECT_EQ(s.student, "Ann, B");
    EXPECT_EQ(s.seed, 77u);
}

TEST(Seeds, StreamsAreReproducibleAndDistinct) {
    std::set<uint32_t> states;
    for (uint32_t seed : {0u, 1u, 2u, 4294967295u})
        for (int32_t record = 1; record <= 50; ++record) {
            // The state for a seed and record is the same at every call.
            EXPECT_EQ(SweepGeneratorState(seed, record), SweepGeneratorState(seed, record));
            states.insert(SweepGeneratorState(seed, record));
        }
    // Four seeds with 50 records each give 200 distinct states, so no two records of these seeds
    // share a stream.
    EXPECT_EQ(states.size(), 200u);
    EXPECT_NE(DrawVariation(1), DrawVariation(2));
    EXPECT_EQ(DrawVariation(1), DrawVariation(1));
}

TEST(Seeds, VariationStaysInItsRangesAndUsesThem) {
    // low starts above and high below every possible draw, so the first seed sets both.
    PreparationVariation low{1e9, 1e9, 1e9, 1e9};
    PreparationVariation high{-1e9, -1e9, -1e9, -1e9};
    std::set<Drug> drugs;
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        const PreparationVariation v = DrawVariation(seed);
        low = {std::min(low.restShiftMv, v.restShiftMv), std::min(low.quantumScale, v.quantumScale),
               std::min(low.releaseScale, v.releaseScale),
               std::min(low.resistanceScale, v.resistanceScale)};
        high = {std::max(high.restShiftMv, v.restShiftMv),
                std::max(high.quantumScale, v.quantumScale),
                std::max(high.releaseScale, v.releaseScale),
                std::max(high.resistanceScale, v.resistanceScale)};
        drugs.insert(DrawUnknownDrug(seed));
    }
    // Over 2000 seeds, each of six drugs is drawn as the unknown at least once.
    EXPECT_EQ(drugs.size(), 6u);
    const double near = 0.98;
    EXPECT_LE(-low.restShiftMv, 4.0);
    // The rest shift stays within 4 mV either way and reaches at least 3.92 mV on each side, so
    // its whole range is used.
    EXPECT_GE(-low.restShiftMv, 4.0 * near);
    EXPECT_LE(high.restShiftMv, 4.0);
    EXPECT_GE(high.restShiftMv, 4.0 * near);
    EXPECT_GE(low.quantumScale, 0.8);
    EXPECT_LE(high.quantumScale, 1.2);
    EXPECT_GE(low.releaseScale, 0.75);
    EXPECT_LE(high.releaseScale, 1.25);
    EXPECT_GE(low.resistanceScale, 0.85);
    EXPECT_LE(high.resistanceScale, 1.15);
}

TEST(NoiseFree, FiguresOfTheUsualPreparationAndOfAVariedOne) {
    TModelParameters usual;
    SetModelDefaults(usual);
    const NoiseFreeFigures base = ComputeNoiseFreeFigures(usual);
    EXPECT_NEAR(base.restingMv, -84, 2);
    EXPECT_GT(base.meppMv, 0.2);
    EXPECT_LT(base.meppMv, 3);
    // 75 sites times 8/9 gives about 66.67 quanta.
    EXPECT_NEAR(base.quantalContent, 75.0 * 8 / 9, 1e-3); // Ca 2 mM over Mg 1 mM: p = 8/9

    PreparationVariation v{3.0, 1.2, 0.8, 1.1};
    TModelParameters varied = usual;
    ApplyVariation(varied, v);
    const NoiseFreeFigures f = ComputeNoiseFreeFigures(varied);
    EXPECT_NEAR(f.restingMv - base.restingMv, 3.0, 0.3);
    // The miniature grows with both the quantum scale and the resistance scale: 1.2 times 1.1 is
    // 1.32.
    EXPECT_NEAR(f.meppMv / base.meppMv, 1.2 * 1.1, 0.1);
    // Only the release scale changes the quantal content: 66.67 times 0.8 gives about 53.33.
    EXPECT_NEAR(f.quantalContent, 75.0 * 8 / 9 * 0.8, 1e-3);

    TModelParameters lowCalcium = usual;
    lowCalcium.Ca.Cout = 0.5f;
    // Calcium 0.5 mM brings p to 1/9, so 75 sites give about 8.33 quanta.
    EXPECT_NEAR(ComputeNoiseFreeFigures(lowCalcium).quantalContent, 75.0 / 9, 1e-3);
}

// The figures must equal, exactly and not just nearly, those found by taking every step to rest,
// under drugs and ion changes that make the way to rest slow or ringing.
TEST(NoiseFree, TheFiguresAreThoseOfEveryStepToRest) {
    TModelParameters usual;
    SetModelDefaults(usual);
    const struct {
        const char* name;
        std::function<void(TModelParameters&)> change;
    } rows[] = {
        {"usual", [](TModelParameters&) {}},
        {"varied",
         [](TModelParameters& m) {
             ApplyVariation(m, {3.0, 1.2, 0.8, 1.1});
         }},
        {"suxamethonium, slowly desensitising", [](TModelParameters& m) { m.SUX.Conc = 1e-4f; }},
        {"tetrodotoxin", [](TModelParameters& m) { m.TTX.Conc = 1e-8f; }},
        {"potassium 0.7 mM, ringing", [](TModelParameters& m) { m.K.Cout = 0.7f; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TModelParameters m = usual;
        row.change(m);
        const NoiseFreeFigures fast = ComputeNoiseFreeFigures(m);
        const NoiseFreeFigures slow = ComputeNoiseFreeFigures(m, SettleSteps::Every);
        EXPECT_EQ(fast.restingMv, slow.restingMv);
        EXPECT_EQ(fast.meppMv, slow.meppMv);
    }
}

// Both sweeps start from the same generator state, so a difference could come only from the varied
// preparation.
TEST(NoiseFree, AFibresOwnRestLeavesTheTerminalsSpontaneousReleaseAlone) {
    TModelParameters usual;
    SetModelDefaults(usual);
    TModelParameters shifted = usual;
    ApplyVariation(shifted, {4.0, 1, 1, 1});
    TFileHeader header;
    header.NumSamples = 1024;
    for (uint32_t state : {1u, 99u, 12345u, 4000000000u}) {
        RandomGenerator a;
        RandomGenerator b;
        a.SetState(state);
        b.SetState(state);
        TModelParameters x = usual;
        TModelParameters y = shifted;
        SweepSetup(x, a, {}, header);
        SweepSetup(y, b, {}, header);
        // The 4 mV rest shift moves the potassium reversal by exactly 0.004.
        EXPECT_NEAR(y.K.VRev - x.K.VRev, 0.004, 1e-5);
        // The last miniature's time is the same, so the shift leaves spontaneous release
        // untouched.
        EXPECT_EQ(y.MiniLast, x.MiniLast);
    }
}

// A seed is needed only for what the scenario draws, its preparation's variation or a random
// unknown. A student name and seed given at the start take the place of those in the file.
TEST(Session, NeedsASeedOnlyForWhatItDraws) {
    EXPECT_TRUE(StartSession(Parsed("title=t\nunknown=tub\n"), {}, {}).has_value());
    const FileResultOf<ScenarioSession> unseeded =
        StartSession(Parsed("title=t\nvariation=student\n"), {}, {});
    ASSERT_FALSE(unseeded.has_value());
    EXPECT_EQ(unseeded.error().reason,
              "the scenario draws each student's preparation from a seed, and it has none");
    EXPECT_FALSE(StartSession(Parsed("title=t\nunknown=random\n"), {}, {}).has_value());
    const FileResultOf<ScenarioSession> given =
        StartSession(Parsed("title=t\nunknown=random\nstudent=A\nseed=3"), std::string("B"), 9u);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->student, "B");
    EXPECT_EQ(given->seed, 9u);
    // The random unknown comes from the given seed 9, not the file's seed 3.
    EXPECT_EQ(given->unknown, DrawUnknownDrug(9));
}

class ScenarioExperiment : public ExperimentFixture {
protected:
    // Reads record n into the sample buffer and copies only that record's samples, since the
    // buffer may be longer.
    std::vector<int16_t> Record(int32_t n) {
        EXPECT_TRUE(experiment.ReadRecordAt(n));
        const auto samples = experiment.SampleBuffer();
        return {samples.begin(), samples.begin() + WorkHeaderOf(experiment).NumRecordSamples};
    }
};

TEST_F(ScenarioExperiment, TheSameSeedGivesTheSameRecordsAndAnotherSeedOthers) {
    // Starts a new experiment with the seed and returns its first two records.
    auto recordsWith = [&](std::optional<uint32_t> seed) {
        EXPECT_TRUE(experiment.NewExperiment().has_value());
        experiment.SetSeed(seed);
        experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
        Sweep();
        Sweep();
        return std::vector<std::vector<int16_t>>{Record(1), Record(2)};
    };
    const auto first = recordsWith(7);
    EXPECT_EQ(recordsWith(7), first);
    EXPECT_NE(recordsWith(8), first);
    // Within one run, the two records differ, since each record has its own stream.
    EXPECT_NE(first[0], first[1]);
}

TEST_F(ScenarioExperiment, StartsAtTheScenariosBathAndStimulusWithTheStudentsPreparation) {
    ASSERT_TRUE(experiment
                    .StartScenario(Session("title=Low calcium\nstim=nerve\namplitude= 7 nA\n"
                                           "drug=neo=1e-7\nion=ca=0.5\nvariation=student\n"
                                           "lock=drugs\nstudent=Ann\n",
                                           42))
                    .has_value());
    EXPECT_EQ(experiment.stimulus().mode, StimMode::Nerve);
    EXPECT_EQ(experiment.stimulus().amplitudeText, " 7 nA");
    // The duration was not given, so it keeps " 2 ms".
    EXPECT_EQ(experiment.stimulus().durationText, " 2 ms");
    EXPECT_FLOAT_EQ(ModelOf(experiment).Ca.Cout, 0.5f);
    EXPECT_FLOAT_EQ(experiment.DrugConcentration(Drug::NEO), 1e-7f);
    // The status lines list the applied drug and the changed ion, in that order.
    EXPECT_EQ(experiment.StatusLines(), (std::vector<std::string>{"NEO= 1E-7M", "[Ca]= 0.5 mM"}));
    EXPECT_TRUE(experiment.Locked(ScenarioLock::Drugs));
    EXPECT_FALSE(experiment.Locked(ScenarioLock::Ions));
    EXPECT_EQ(experiment.Seed(), 42u);

    TModelParameters expected;
    SetModelDefaults(expected);
    // The expected preparation is the defaults with the variation drawn from seed 42 applied.
    ApplyVariation(expected, DrawVariation(42));
    EXPECT_EQ(ModelOf(experiment).K.Cin, expected.K.Cin);
    EXPECT_EQ(ModelOf(experiment).QuantumScale, expected.QuantumScale);
    EXPECT_EQ(ModelOf(experiment).Area, expected.Area);
    // Resetting the ions brings calcium back to 2 mM but keeps the student's varied potassium.
    experiment.ResetIonsToNormal();
    EXPECT_EQ(ModelOf(experiment).K.Cin, expected.K.Cin);
    EXPECT_FLOAT_EQ(ModelOf(experiment).Ca.Cout, 2.0f);

    // The log names the scenario, student and seed, then the drug and the ion as they were set.
    const std::string log = experiment.Log().Text();
    EXPECT_NE(log.find("scenario \"Low calcium\", student Ann, seed 42"), std::string::npos) << log;
    EXPECT_NE(log.find("neostigmine 1E-7 M"), std::string::npos) << log;
    EXPECT_NE(log.find("external Ca 0.5 mM"), std::string::npos) << log;
}

// For every drug in the table as the unknown, the model holds its concentration, while the named
// drug's own concentration, the status lines, the saved file and the log show only drug X.
TEST_F(ScenarioExperiment, TheHiddenDrugIsDrugXInEverythingTheStudentSees) {
    for (const DrugRow& row : DrugTable) {
        SCOPED_TRACE(row.commandName);
        ASSERT_TRUE(experiment
                        .StartScenario(Session("title=Which drug?\nstim=nerve\nunknown=" +
                                               std::string(row.commandName) + "\ndrug=x=1e-7\n"))
                        .has_value());
        // The scenario's 1e-7 for x is replaced rather than added to, since the model then holds
        // exactly 2e-6.
        experiment.ApplyUnknownDrug("2E-6 M");
        EXPECT_EQ(experiment.UnknownDrugConcentration(), 2e-6f);
        EXPECT_EQ(DrugIn(ModelOf(experiment), row.code).Conc, 2e-6f);
        EXPECT_EQ(experiment.DrugConcentration(row.code), 0.0f);
        EXPECT_EQ(experiment.StatusLines(), std::vector<std::string>{"X= 2E-6M"});
        Sweep();

        // The drug applied by its own name as well: the model holds both, the memo tells apart.
        experiment.ApplyDrug(row.code, "1e-6");
        // The model holds the sum of the hidden and the named applications, 2e-6 plus 1e-6.
        EXPECT_FLOAT_EQ(DrugIn(ModelOf(experiment), row.code).Conc, 3e-6f);
        EXPECT_EQ(experiment.DrugConcentration(row.code), 1e-6f);
        const std::vector<std::string> lines = experiment.StatusLines();
        EXPECT_EQ(lines.back(), "X= 2E-6M");
        Sweep();

        const fs::path file = dir.path / "class.tav";
        ASSERT_TRUE(experiment.Save(file).has_value());
        // All the student can see: the saved file, its log and the status lines.
        std::string seen = ReadAll(file) + ReadAll(LogPathFor(file));
        for (const std::string& line : experiment.StatusLines())
            seen += line + "\n";
        // The named application shows under its name, as it always does: only the unknown hides.
        const std::string withoutNamed =
            seen.substr(0, seen.find(std::string(Lower(std::string(row.dialogName))) + " 1E-6 M"));
        ExpectNoTraceOf(row.code, withoutNamed, "what the student sees");
        EXPECT_NE(seen.find("drug X 1E-7 M"), std::string::npos);
        EXPECT_NE(seen.find("drug X 2E-6 M"), std::string::npos);

        // Removing all drugs clears the unknown drug too.
        experiment.RemoveAllDrugs();
        EXPECT_EQ(experiment.UnknownDrugConcentration(), 0.0f);
        EXPECT_EQ(DrugIn(ModelOf(experiment), row.code).Conc, 0.0f);
        EXPECT_TRUE(experiment.StatusLines().empty());
    }
}

TEST_F(ScenarioExperiment, OpeningTheExperimentWithTheSameScenarioGoesOn) {
    const std::string text = "title=Quanta\nstim=nerve\nion=ca=0.5\nvariation=student\n"
                             "unknown=random\nstudent=Ann\n";
    ASSERT_TRUE(experiment.StartScenario(Session(text, 1234)).has_value());
    Sweep();
    Sweep();
    const fs::path file = dir.path / "ann.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const TModelParameters before = NormalModelOf(experiment);

    // A second experiment in the same folder, collecting its warnings into the fixture's list.
    Experiment reopened([this](const std::string& t) { warnings.push_back(t); }, dir.path);
    ASSERT_TRUE(reopened.StartScenario(Session(text, 1234)).has_value());
    // The scenario is started before the load, so the load can compare the file against it.
    ASSERT_TRUE(reopened.Load(file).has_value());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(reopened.NumRecords(), 2);
    EXPECT_EQ(reopened.Seed(), 1234u);
    EXPECT_EQ(ModelOf(reopened).K.Cin, before.K.Cin);
    EXPECT_EQ(ModelOf(reopened).ReleaseScale, before.ReleaseScale);
    EXPECT_FLOAT_EQ(ModelOf(reopened).Ca.Cout, 0.5f);
    EXPECT_TRUE(reopened.HasUnknownDrug());
    const std::vector<LogEntry>& entries = reopened.Log().Entries();
    // The last two log entries are the scenario and the ion it sets, and they fall on record 3,
    // the next one to be taken.
    EXPECT_EQ(entries.back().text, "external Ca 0.5 mM");
    EXPECT_EQ(entries[entries.size() - 2].text, "scenario \"Quanta\", student Ann, seed 1234");
    EXPECT_EQ(entries.back().record, 3);

    // Another student's scenario opening Ann's experiment: told, and logged.
    Experiment other([this](const std::string& t) { warnings.push_back(t); }, dir.path);
    // With no seed passed to Session, the seed line added at the end gives 99. This differs from
    // the saved 1234, so the load must warn once and name the scenario, student and seed the file
    // was recorded under.
    ASSERT_TRUE(other.StartScenario(Session(text + "seed=99\n")).has_value());
    ASSERT_TRUE(other.Load(file).has_value());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("recorded under scenario \"Quanta\", student Ann, seed 1234"),
              std::string::npos)
        << warnings[0];
}
