// What the program writes and reads stays the same under a locale that writes decimals with a
// comma, as the window's toolkit sets it from the user's environment: number texts, the saved
// header, the log, the records' CSV and the analysis as text, CSV and JSON.

#include "analysis/analysis_report.h"
#include "analysis/quantal_analysis.h"
#include "analysis/stored_records.h"
#include "experiment/experiment_state.h"
#include "experiment/records_csv.h"
#include "text/concentration_text.h"
#include "text/csv_text.h"
#include "text/point_numbers.h"
#include "text/text_numbers.h"

#include "comma_locale.h"
#include "experiment_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tav;
using tav::testing::CommaLocale;
using tav::testing::CommaLocaleMissing;
using tav::testing::ExperimentFixture;
using tav::testing::ReadAll;

namespace {

// Each text as the "C" locale gives it and as the comma locale does.
void ExpectSameUnderTheCommaLocale(const std::vector<std::function<std::string()>>& texts) {
    std::vector<std::string> plain;
    for (const auto& text : texts)
        plain.push_back(text());
    const CommaLocale comma;
    ASSERT_TRUE(comma.WritesAComma()) << CommaLocaleMissing;
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i](), plain[i]) << "text " << i;
}

} // namespace

TEST(CommaLocale, NumberTextsAreWrittenAndReadWithAPoint) {
    auto text = [](long double v) { return PointFixed(v, 0); };
    ExpectSameUnderTheCommaLocale({
        [] { return FormatGeneral(7, 15); },
        [] { return FormatGeneral(0.15f, 15); },
        [] { return FormatGeneral(1e-5L, 15); },
        [] { return FormatGeneral(2.5e-9L * 1e9L, 4); },
        [] {
            return FormatText("%5.4g ms|Vm= %5.2f mV|%.1f", {10.24L, -80.125L, 2.5L});
        },
        [] { return SampleTime(3, 0.01f); },
        [] { return PlainDecimal(-84.15527f); },
        [] { return PointGeneral(0.000123456789L, 6) + " " + PointScientific(2.5L, 3); },
        [&] {
            return text(ExtractFloat("2.5 nA", 0) * 10) + " " +
                   text(ExtractFloat("1e-3", 0) * 1e3L);
        },
        [&] { return text(PointToLongDouble("2.5") * 10); },
        [&] { return text(ReadConcentration("2.5 uM", ConcentrationOf::Drug).value * 1e7L); },
    });
    EXPECT_EQ(FormatGeneral(0.15f, 15), "0.150000005960464");
    EXPECT_EQ(SampleTime(3, 0.01f), "0.03");
}

namespace {

class CommaLocaleExperiment : public ExperimentFixture {
protected:
    // The header's key lines: the text of the file's first block up to its first zero byte.
    static std::string HeaderText(const std::filesystem::path& file) {
        const std::string bytes = ReadAll(file);
        return bytes.substr(0, bytes.find('\0'));
    }
};

} // namespace

TEST_F(CommaLocaleExperiment, TypedStimulusHeaderLogAndCsvUseAPoint) {
    const CommaLocale comma;
    ASSERT_TRUE(comma.WritesAComma()) << CommaLocaleMissing;
    experiment.setStimulus({StimMode::Nerve, "2.5 nA", "0.5 ms"});
    Sweep();
    Sweep();
    EXPECT_FLOAT_EQ(ModelOf(experiment).StimAmplitude, 2.5e-9f);
    const std::string log = experiment.Log().Text();
    EXPECT_NE(log.find("stimulus amplitude 2.5 nA"), std::string::npos) << log;
    EXPECT_NE(log.find("stimulus duration 0.5 ms"), std::string::npos) << log;

    const std::filesystem::path file = dir.path / "comma.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const std::string header = HeaderText(file);
    EXPECT_EQ(header.find(','), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nAD=0.150000005960464\r\n"), std::string::npos) << header;

    const FileResultOf<std::string> csv = RecordsAsCsv(experiment, AllRecords(experiment), "comma");
    ASSERT_TRUE(csv) << csv.error().reason;
    EXPECT_NE(csv->find("\n0.01,"), std::string::npos) << csv->substr(0, 200);

    // Read back under the same locale, the header gives the same range and interval.
    ASSERT_TRUE(experiment.Load(file).has_value());
    EXPECT_FLOAT_EQ(WorkHeaderOf(experiment).ADCVoltageRange, 0.15f);
    EXPECT_EQ(experiment.NumRecords(), 2);
}

TEST_F(CommaLocaleExperiment, AnalysisTextCsvAndJsonAreAsInTheCLocale) {
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    for (int n = 0; n < 4; ++n)
        Sweep();
    const StoredRecordsRead read =
        ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {1, 4});
    ASSERT_EQ(read.failedRecord, 0);
    const std::vector<RecordTrace> traces = read.records.traces();
    const QuantalAnalysis a = AnalyseRecords(traces, read.records.dtMs, {});
    ExpectSameUnderTheCommaLocale({
        [&] { return AnalysisText(a); },
        [&] { return AnalysisCsv(a, "title"); },
        [&] { return AnalysisJson(a); },
    });
    EXPECT_NE(AnalysisJson(a).find('.'), std::string::npos);
}
