// Arbitrary bytes as the text of an experiment log. Besides memory errors and undefined
// behaviour it stops when a log that was read does not read back from the text written for it
// with the same entries' records and kinds, or when its record count goes backwards; a log with
// a fingerprint line must read back from its file text with the same fingerprint.

#include "experiment/experiment_log.h"
#include "fuzz_check.h"

#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_experiment_log", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tav::ParsedLog parsed = tav::ParseLog(text);
    if (!parsed.problem.empty()) {
        Check(parsed.log.Entries().empty(), "a refused log gives no entries");
        return 0;
    }
    const std::vector<tav::LogEntry>& entries = parsed.log.Entries();
    const tav::ParsedLog again = tav::ParseLog(parsed.log.Text());
    Check(again.problem.empty(), "the text written for a log reads");
    Check(again.log.Entries().size() == entries.size(), "as many entries read back");
    for (size_t i = 0; i < entries.size() && i < again.log.Entries().size(); ++i) {
        Check(again.log.Entries()[i].record == entries[i].record, "records read back");
        Check(again.log.Entries()[i].kind == entries[i].kind, "kinds read back");
    }
    Check(again.log.RecordCount() == parsed.log.RecordCount(), "the record count reads back");
    if (parsed.fingerprint) {
        const tav::ParsedLog file =
            tav::ParseLog(tav::LogFileText(parsed.log, *parsed.fingerprint));
        Check(file.problem.empty(), "the log's file text reads");
        Check(file.fingerprint == parsed.fingerprint, "the fingerprint reads back");
        Check(file.log.Entries().size() == entries.size(), "the entries read back with it");
    }
    const std::vector<tav::LogEntry> changes = parsed.log.Changes();
    Check(changes.size() <= entries.size(), "no more changes than entries");
    return 0;
}
