/*
 * Builds a checker that, given a marking key row, decides whether the records a student handed in
 * are their own and, if they are, analyses them. HandedInRecordsChecker reads the key and names
 * the scenario files with DistinctFileNames over the key's student names. It reads each scenario
 * from the folder beside the key and confirms its seed and student match the key row. It then maps
 * each student to their session and the records path in the work folder. The returned checker
 * looks up a row; Check then requires the records and their log, replays the log against the
 * session and, when the replay agrees, runs the analysis.
 */
#include "handed_in_records.h"

#include "analysis/analysis_run.h"
#include "analysis/file_analysis.h"
#include "classroom/record_replay.h"
#include "classroom/roster.h"
#include "classroom/scenario.h"
#include "experiment/experiment.h"
#include "experiment/experiment_file_reader.h"
#include "files/small_text_file.h"

#include <map>
#include <memory>
#include <system_error>

namespace tav {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ScenarioExtension = ".tavs";
constexpr std::string_view RecordsExtension = ".tav";

// A NotRead failure with no errno, whose reason is the whole message.
Unexpected<FileError> Unreadable(const fs::path& path, std::string message) {
    return Failed(FileFailure::NotRead, path, 0, std::move(message));
}

// A student's started session and where their handed-in records should be.
struct StudentFiles {
    ScenarioSession session;
    fs::path records;
};

using StudentsFiles = std::map<std::string, StudentFiles>;

// Starts the scenario with no student or seed given, so the file's own must agree with the key
// row; a failed start or either mismatch is refused.
FileResultOf<StudentFiles> FilesOf(const KeyRow& row, const fs::path& packFolder,
                                   const std::string& fileName, const fs::path& workDir) {
    const fs::path scenarioPath = packFolder / fileName;
    const ScenarioRead read = ReadScenarioFile(scenarioPath);
    if (!read.ok())
        return Unreadable(scenarioPath, "cannot check " + row.student + "'s records: " +
                                            DescribeScenarioError(scenarioPath, read.error) +
                                            " (the class pack's scenario beside the key)");
    FileResultOf<ScenarioSession> start = StartSession(read.scenario, std::nullopt, std::nullopt);
    if (!start || start->seed != row.seed || start->student != row.student)
        return Unreadable(scenarioPath, "cannot check " + row.student +
                                            "'s records: " + scenarioPath.string() +
                                            " is not the scenario the key gives this student");
    // Drops the scenario extension's length from the name, so s1.tavs expects s1.tav in workDir.
    const std::string stem = fileName.substr(0, fileName.size() - ScenarioExtension.size());
    return StudentFiles{std::move(*start), workDir / (stem + std::string(RecordsExtension))};
}

// Reads the log beside the records, up to 64 MiB. A missing, unreadable or damaged log is reported
// as NotTheirRecords rather than as a file error.
Expected<ExperimentLog, NotTheirRecords> LogOf(const fs::path& records) {
    constexpr size_t LargestLog = size_t{64} << 20;
    const fs::path path = LogPathFor(records);
    std::error_code ec;
    // The error_code overload does not throw; an error while checking counts as a missing log.
    if (!fs::exists(path, ec))
        return Unexpected(NotTheirRecords{"its log " + path.string() +
                                          " is missing: the records cannot be checked"});
    const SmallTextFile file = ReadSmallTextFile(path, LargestLog);
    if (!file.problem.empty())
        return Unexpected(
            NotTheirRecords{"its log " + path.string() + " cannot be read: " + file.problem});
    ParsedLog parsed = ParseLog(file.text);
    if (!parsed.problem.empty())
        return Unexpected(
            NotTheirRecords{"its log " + path.string() + " is damaged: " + parsed.problem});
    return std::move(parsed.log);
}

// The analysis the window makes of all the records: the direct estimate, or the next one made.
OwnFigures Analysed(const fs::path& records, const ReplayedRecords& replayed) {
    // The replayed counts are kept even when the records cannot be opened, and the analysed
    // figures then stay at their defaults.
    OwnFigures own;
    own.records = replayed.records;
    own.trueQuanta = replayed.trueQuanta;
    FileResultOf<ExperimentFileReader> input = ExperimentFileReader::Open(records, {});
    if (!input)
        return own;
    AnalysisRequest request;
    // The analysis uses the reversal potential and expected minis per record that the replay
    // found.
    request.settings.reversalMv = replayed.reversalMv;
    request.settings.expectedMinisPerRecord = replayed.expectedMinisPerRecord;
    const AnalysisRun run = RunAnalysis(request, input->Header(), input->Channels());
    const QuantalAnalysis& a = run.analysis;
    own.restingMv = a.restingMv;
    // The MEPP mean is set only when at least one MEPP was measured.
    if (a.meppCount > 0)
        own.meppMv = a.meppMeanMv;
    // The first estimate made, in this order, wins: direct, then failures, then variance.
    const std::pair<const QuantalEstimate*, const char*> estimates[] = {
        {&a.estimates.direct, "direct"},
        {&a.estimates.failures, "failures"},
        {&a.estimates.variance, "variance"}};
    for (const auto& [estimate, name] : estimates)
        if (estimate->made) {
            own.m = estimate->m;
            own.mSe = estimate->se;
            own.estimate = name;
            break;
        }
    return own;
}

RecordsCheck Check(const StudentFiles& files) {
    std::error_code ec;
    // Records that are missing are reported against the student, not as a failure of the checker.
    if (!fs::exists(files.records, ec))
        return Unexpected(
            NotTheirRecords{"no records handed in: " + files.records.string() + " is missing"});
    Expected<ExperimentLog, NotTheirRecords> log = LogOf(files.records);
    if (!log)
        return Unexpected(log.error());
    // Replays the log against the session from the pack's scenario; the text of any disagreement
    // becomes the NotTheirRecords reason.
    const Expected<ReplayedRecords, std::string> replayed =
        ReplayAndCompare(files.session, *log, files.records);
    if (!replayed)
        return Unexpected(NotTheirRecords{replayed.error()});
    return Analysed(files.records, *replayed);
}

} // namespace

FileResultOf<RecordsChecker> HandedInRecordsChecker(const fs::path& keyPath,
                                                    const fs::path& workDir) {
    const FileResultOf<std::vector<KeyRow>> key = ReadMarkingKey(keyPath.string());
    if (!key)
        return Unexpected(key.error());
    std::vector<std::string> names;
    for (const KeyRow& row : *key)
        names.push_back(row.student);
    const std::vector<std::string> fileNames = DistinctFileNames(names, ScenarioExtension);
    // The pack folder is the key's own folder, or the current one when the key path has no folder
    // part.
    fs::path packFolder = keyPath.parent_path();
    if (packFolder.empty())
        packFolder = ".";
    // Shared, so every copy of the returned checker uses the one map, which lives as long as any
    // of them.
    auto students = std::make_shared<StudentsFiles>();
    for (size_t i = 0; i < key->size(); ++i) {
        FileResultOf<StudentFiles> files = FilesOf((*key)[i], packFolder, fileNames[i], workDir);
        if (!files)
            return Unexpected(files.error());
        // emplace keeps the first entry when a student's name appears twice in the key.
        students->emplace((*key)[i].student, std::move(*files));
    }
    // A row naming a student absent from the key is reported as not their records.
    return RecordsChecker([students](const KeyRow& row) -> RecordsCheck {
        const auto found = students->find(row.student);
        if (found == students->end())
            return Unexpected(NotTheirRecords{"the student is not in the key"});
        return Check(found->second);
    });
}

} // namespace tav
