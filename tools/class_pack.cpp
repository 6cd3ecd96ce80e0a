/*
 * Builds a class pack from a class scenario and a roster. Each student first gets a distinct file
 * name and a distinct seed, and then each student's scenario text and marking-key line are
 * prepared in parallel. Files are written through PackFolder only after every student has been
 * prepared without a problem, so a failing student leaves nothing behind. The key is written after
 * all scenario files, and then Publish runs. Then `out` is told where each file went. The order
 * matters: NameAndSeed must run before the files are made, because each file embeds the student's
 * seed.
 */
#include "class_pack.h"

#include "classroom/scenario.h"
#include "classroom/scenario_session.h"
#include "classroom/session_model.h"
#include "files/small_text_file.h"
#include "marking_key.h"
#include "model/noise_free_figures.h"
#include "pack_folder.h"
#include "roster.h"
#include "terminal_text.h"
#include "tool_error.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tavsim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view KeyFileName = "marking-key.csv";
constexpr std::string_view ScenarioExtension = ".tavs";
constexpr mode_t ScenarioMode = 0666; // under the umask, as any new file
constexpr mode_t KeyMode = 0600;

// Holds a roster entry. `name` and `line` come from ReadRosterText, while `fileName` and `seed`
// stay empty and zero until NameAndSeed fills them.
struct Student {
    std::string name;
    int32_t line = 0;
    std::string fileName;
    uint32_t seed = 0;
};

std::vector<Student> ReadRoster(const std::string& path) {
    // Room for a class of many thousand students with long names.
    constexpr size_t LargestRoster = size_t{16} << 20;
    // A file over LargestRoster, or one that cannot be read, yields a non-empty `problem`, which
    // is turned into a FileError naming the roster path.
    const tav::SmallTextFile file = tav::ReadSmallTextFile(path, LargestRoster);
    if (!file.problem.empty())
        throw FileError("cannot read the roster " + path + ": " + file.problem);
    std::vector<Student> students;
    for (RosterName& r : ReadRosterText(file.text, path))
        students.push_back({std::move(r.name), r.line, {}, 0});
    return students;
}

// File names, distinct even where a system ignores letter case, and fresh distinct seeds.
void NameAndSeed(std::vector<Student>& students) {
    std::vector<std::string> names;
    for (const Student& s : students)
        names.push_back(s.name);
    // Each files[i] is taken as students[i]'s file name below, so the result is used as one name
    // per student in roster order.
    const std::vector<std::string> files = DistinctFileNames(names, ScenarioExtension);
    std::unordered_set<uint32_t> seeds;
    for (size_t i = 0; i < students.size(); ++i) {
        Student& s = students[i];
        s.fileName = files[i];
        // Redraws until the set has not seen the seed, because insert's `second` is false for a
        // duplicate. Seeds are therefore distinct within this pack, though not across packs.
        do
            s.seed = tav::FreshSeed();
        while (!seeds.insert(s.seed).second);
    }
}

KeyRow KeyRowOf(const Student& s, const tav::Scenario& scenario) {
    // Starts the student's session from their own scenario, name and seed, and takes the
    // noise-free figures of its starting model. `unknownDrug` stays empty when the scenario has no
    // unknown drug.
    const tav::SessionStart start = tav::StartSession(scenario, s.name, s.seed);
    const tav::NoiseFreeFigures figures =
        tav::ComputeNoiseFreeFigures(tav::StartingModel(start.session));
    KeyRow row;
    row.student = s.name;
    row.seed = s.seed;
    if (start.session.unknown)
        row.unknownDrug = std::string(tav::RowOf(*start.session.unknown).commandName);
    row.restingMv = figures.restingMv;
    row.meppMv = figures.meppMv;
    row.quantalContent = figures.quantalContent;
    return row;
}

// Progress of a long pack on a terminal: standard error's line rewritten now and then.
class PackProgress {
public:
    PackProgress(size_t total, const char* doing)
        : total_(total), doing_(doing), shown_(total >= ShownFrom && ::isatty(STDERR_FILENO) == 1) {
    }
    void Done(size_t count) {
        // Throttles the output to one line per Step students, plus the last one. With total 1234,
        // it prints at 100, 200, …, 1200 and then 1234.
        if (!shown_ || (count < last_ + Step && count != total_))
            return;
        last_ = count;
        // The leading carriage return moves back to the start of the line, so each report
        // overwrites the previous one.
        std::fprintf(stderr, "\rtavsim: class pack: %zu of %zu students %s", count, total_, doing_);
        std::fflush(stderr);
    }
    ~PackProgress() {
        if (shown_)
            std::fputc('\n', stderr);
    }
    // A copy would print a second newline from its own destructor.
    PackProgress(const PackProgress&) = delete;
    PackProgress& operator=(const PackProgress&) = delete;

private:
    static constexpr size_t ShownFrom = 500; // a smaller pack is made in a blink
    static constexpr size_t Step = 100;
    size_t total_;
    const char* doing_;
    bool shown_;
    size_t last_ = 0;
};

// A student's scenario file and key line; `problem` says why it could not be made.
struct StudentFiles {
    std::string scenario;
    std::string keyLine;
    std::string problem;
};

StudentFiles FilesOf(const Student& s, const std::string& classScenario) {
    StudentFiles files;
    files.scenario = tav::ScenarioForStudent(classScenario, s.name, s.seed);
    // Parses the per-student text again so that the key is computed from exactly the scenario that
    // will be written. A failure is stored in `problem` rather than thrown, because this runs on
    // worker threads, where an escaping exception would call std::terminate.
    const tav::ScenarioRead own = tav::ParseScenario(files.scenario);
    if (!own.ok())
        files.problem = "cannot make " + s.name + "'s scenario: " + own.error.message;
    else
        files.keyLine = KeyLine(KeyRowOf(s, own.scenario));
    return files;
}

// Every student's files. Each key line runs the student's preparation to rest, which takes a
// few milliseconds: the students are shared among the processor's cores.
std::vector<StudentFiles> MakeEveryStudentsFiles(const std::vector<Student>& students,
                                                 const std::string& classScenario) {
    // Sized up front so that each worker writes only the slot of the index it claimed, and no lock
    // is needed.
    std::vector<StudentFiles> made(students.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    auto work = [&](PackProgress* progress) {
        // The atomic post-increment hands each index to exactly one worker. A worker stops once
        // its claimed index passes the end.
        for (size_t i = next++; i < students.size(); i = next++) {
            made[i] = FilesOf(students[i], classScenario);
            const size_t count = ++done;
            if (progress != nullptr)
                progress->Done(count);
        }
    };
    PackProgress progress(students.size(), "prepared");
    // The calling thread also works, so it uses one thread fewer than the number of cores, and at
    // most one helper per 64 students. With 8 cores and 200 students that is min(7, 3) = 3
    // helpers, while under 64 students the calling thread works alone. The max guards against
    // hardware_concurrency returning 0.
    const size_t helpers = std::min<size_t>(std::max(std::thread::hardware_concurrency(), 1u) - 1,
                                            students.size() / 64);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work, nullptr);
    work(&progress);
    for (std::thread& t : threads)
        t.join();
    // The calling thread may finish its last student before the helpers finish theirs, so the full
    // count is reported after joining.
    progress.Done(students.size());
    // Errors are checked only after all threads have joined. The first problem in roster order is
    // the one thrown.
    for (const StudentFiles& files : made)
        if (!files.problem.empty())
            throw FileError(files.problem);
    return made;
}

} // namespace

void MakeClassPack(const CommandLine& cl, TextOutput& out) {
    const tav::SmallTextFile file = tav::ReadSmallTextFile(cl.classScenario);
    if (!file.problem.empty())
        throw FileError("cannot read the scenario " + cl.classScenario + ": " + file.problem);
    // The class scenario is parsed only to refuse a bad one early. The students' texts are derived
    // from the raw `file.text`.
    const tav::ScenarioRead read = tav::ParseScenario(file.text);
    if (!read.ok())
        throw FileError("cannot read the scenario " +
                        tav::DescribeScenarioError(cl.classScenario, read.error));
    std::vector<Student> students = ReadRoster(cl.roster);
    NameAndSeed(students);
    const std::vector<StudentFiles> made = MakeEveryStudentsFiles(students, file.text);
    // Only now is anything written: a signal before this point leaves nothing to remove.
    const fs::path dir = cl.outDir;
    PackFolder pack(dir);
    std::string key = std::string(MarkingKeyHeader) + "\n";
    {
        PackProgress progress(students.size(), "written");
        for (size_t i = 0; i < students.size(); ++i) {
            pack.Write(students[i].fileName, made[i].scenario, ScenarioMode);
            key += made[i].keyLine;
            progress.Done(i + 1);
        }
    }
    // The key holds every student's seed: for the teacher's eyes alone.
    pack.Write(std::string(KeyFileName), key, KeyMode);
    // Publish runs only after every scenario and the key have been written, so a FileError from
    // any Write leaves nothing published.
    pack.Publish();
    for (const Student& s : students)
        out << s.name << " -> " << EscapeControlCharacters((dir / s.fileName).string()) << "\n";
    out << "marking key -> " << EscapeControlCharacters((dir / KeyFileName).string()) << "\n";
}

} // namespace tavsim
