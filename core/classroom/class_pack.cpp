/*
 * Builds a class pack from a scenario file and a roster. MakeClassPack reads and parses the
 * scenario and reads the roster into students. It gives each student a distinct file name and a
 * seed that no other student in the pack has. It then computes every student's scenario text and
 * key line, spreading that work over threads. Only once every student's files are made does it
 * create the pack folder, write each scenario and then the marking key through it, and publish it.
 * Any failure returns before Publish with the first error.
 */
#include "class_pack.h"

#include "classroom/marking_key.h"
#include "classroom/pack_folder.h"
#include "classroom/roster.h"
#include "classroom/scenario.h"
#include "classroom/scenario_session.h"
#include "files/small_text_file.h"
#include "model/noise_free_figures.h"
#include "session_model.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace tav {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ScenarioExtension = ".tavs";
constexpr mode_t ScenarioMode = 0666; // under the umask, as any new file
// Owner read and write only, whatever the umask.
constexpr mode_t KeyMode = 0600;

// A roster name and its line in the roster file; fileName and seed stay empty until NameAndSeed
// fills them.
struct Student {
    std::string name;
    int32_t line = 0;
    std::string fileName;
    uint32_t seed = 0;
};

// A NotRead failure with no errno, whose reason is the whole message.
Unexpected<FileError> Unreadable(const std::string& path, std::string message) {
    return Failed(FileFailure::NotRead, path, 0, std::move(message));
}

// Reads a roster file of at most 16 MiB and turns each name into a Student with no file name or
// seed yet; a read or parse failure is passed on unchanged.
FileResultOf<std::vector<Student>> ReadRoster(const std::string& path) {
    // Room for a class of many thousand students with long names.
    constexpr size_t LargestRoster = size_t{16} << 20;
    const SmallTextFile file = ReadSmallTextFile(path, LargestRoster);
    if (!file.problem.empty())
        return Unreadable(path, "cannot read the roster " + path + ": " + file.problem);
    FileResultOf<std::vector<RosterName>> names = ReadRosterText(file.text, path);
    if (!names)
        return Unexpected(names.error());
    std::vector<Student> students;
    for (RosterName& r : *names)
        students.push_back({std::move(r.name), r.line, {}, 0});
    return students;
}

// File names, distinct even where a system ignores letter case, and fresh distinct seeds.
void NameAndSeed(std::vector<Student>& students) {
    // DistinctFileNames gets the names in roster order, so files[i] belongs to students[i].
    std::vector<std::string> names;
    for (const Student& s : students)
        names.push_back(s.name);
    const std::vector<std::string> files = DistinctFileNames(names, ScenarioExtension);
    std::unordered_set<uint32_t> seeds;
    for (size_t i = 0; i < students.size(); ++i) {
        Student& s = students[i];
        s.fileName = files[i];
        // A seed already given to another student of this pack is drawn again, so no two students
        // share one.
        do
            s.seed = FreshSeed();
        while (!seeds.insert(s.seed).second);
    }
}

// Starts the student's session from their own scenario and seed and takes the key row from the
// noise-free figures of its starting model. The unknown drug's command name is filled in only when
// the session has one.
KeyRow KeyRowOf(const Student& s, const Scenario& scenario, const std::string& secret) {
    // Every student has a seed, so the session always starts.
    const ScenarioSession session = *StartSession(scenario, s.name, s.seed);
    const NoiseFreeFigures figures = ComputeNoiseFreeFigures(StartingModel(session));
    KeyRow row;
    row.student = s.name;
    row.seed = s.seed;
    if (session.unknown)
        row.unknownDrug = std::string(RowOf(*session.unknown).commandName);
    row.restingMv = figures.restingMv;
    row.meppMv = figures.meppMv;
    row.quantalContent = figures.quantalContent;
    row.classSecret = secret;
    return row;
}

// A student's scenario file and key line; `problem` says why it could not be made.
struct StudentFiles {
    std::string scenario;
    std::string keyLine;
    std::string problem;
};

// Makes the student's scenario text and parses it back; a text that does not parse leaves keyLine
// empty and sets problem instead.
StudentFiles FilesOf(const Student& s, const std::string& classScenario,
                     const std::string& secret) {
    StudentFiles files;
    files.scenario = ScenarioForStudent(classScenario, s.name, s.seed);
    const ScenarioRead own = ParseScenario(files.scenario);
    if (!own.ok())
        files.problem = "cannot make " + s.name + "'s scenario: " + own.error.message;
    else
        files.keyLine = KeyLine(KeyRowOf(s, own.scenario, secret));
    return files;
}

// Every student's files. Each key line runs the student's preparation to rest, which takes a
// few milliseconds: the students are shared among the processor's cores.
FileResultOf<std::vector<StudentFiles>> MakeEveryStudentsFiles(const std::vector<Student>& students,
                                                               const std::string& classScenario,
                                                               const std::string& secret,
                                                               const PackProgress& progress) {
    // Each slot is written only by the thread that took its index from next, so the vector needs
    // no lock.
    std::vector<StudentFiles> made(students.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    // Every caller takes indices from next until they run out. Only the calling thread (tells
    // true) reports progress, so the callback never runs on a helper thread.
    auto work = [&](bool tells) {
        for (size_t i = next++; i < students.size(); i = next++) {
            made[i] = FilesOf(students[i], classScenario, secret);
            const size_t count = ++done;
            if (tells && progress)
                progress(PackStage::Prepared, count, students.size());
        }
    };
    // Helpers besides the calling thread: one fewer than the cores, and at most one per 64
    // students. 200 students on 8 cores give min(7, 3) = 3 helpers; fewer than 64 students give
    // none.
    const size_t helpers = std::min<size_t>(std::max(std::thread::hardware_concurrency(), 1u) - 1,
                                            students.size() / 64);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work, false);
    work(true);
    for (std::thread& t : threads)
        t.join();
    // A last report at the full count, since the calling thread's own last report may come before
    // the helpers finish.
    if (progress)
        progress(PackStage::Prepared, students.size(), students.size());
    // The first failed student in roster order decides the error, whichever thread made their
    // files.
    for (const StudentFiles& files : made)
        if (!files.problem.empty())
            return Failed(FileFailure::NotRead, {}, 0, files.problem);
    return made;
}

} // namespace

FileResultOf<ClassPack> MakeClassPack(const std::string& scenarioPath,
                                      const std::string& rosterPath, const fs::path& outDir,
                                      const PackProgress& progress) {
    const SmallTextFile file = ReadSmallTextFile(scenarioPath);
    if (!file.problem.empty())
        return Unreadable(scenarioPath,
                          "cannot read the scenario " + scenarioPath + ": " + file.problem);
    // Parsed here only to refuse a bad scenario early; each student's own text is derived from
    // file.text.
    const ScenarioRead read = ParseScenario(file.text);
    if (!read.ok())
        return Unreadable(scenarioPath, "cannot read the scenario " +
                                            DescribeScenarioError(scenarioPath, read.error));
    FileResultOf<std::vector<Student>> roster = ReadRoster(rosterPath);
    if (!roster)
        return Unexpected(roster.error());
    std::vector<Student>& students = *roster;
    NameAndSeed(students);
    // One fresh class secret goes into every key line of this pack.
    const FileResultOf<std::vector<StudentFiles>> made =
        MakeEveryStudentsFiles(students, file.text, FreshClassSecret(), progress);
    if (!made)
        return Unexpected(made.error());
    // Only now is anything written: a signal before this point leaves nothing to remove.
    FileResultOf<PackFolder> pack = PackFolder::Make(outDir);
    if (!pack)
        return Unexpected(pack.error());
    // The key is built in memory, heading first, and written after every scenario, so a failed
    // scenario write means no key is written.
    std::string key = std::string(MarkingKeyHeader) + "\n";
    ClassPack written;
    for (size_t i = 0; i < students.size(); ++i) {
        // Any write failure returns at once, before Publish is reached.
        if (FileResult w = pack->Write(students[i].fileName, (*made)[i].scenario, ScenarioMode); !w)
            return Unexpected(w.error());
        key += (*made)[i].keyLine;
        written.students.push_back({students[i].name, outDir / students[i].fileName});
        if (progress)
            progress(PackStage::Written, i + 1, students.size());
    }
    // The key holds every student's seed and the class secret: for the teacher's eyes alone.
    if (FileResult w = pack->Write(std::string(MarkingKeyFileName), key, KeyMode); !w)
        return Unexpected(w.error());
    // Publish comes after every file, key included; only then is the key's path set and the pack
    // returned.
    if (FileResult published = pack->Publish(); !published)
        return Unexpected(published.error());
    written.key = outDir / MarkingKeyFileName;
    return written;
}

} // namespace tav
