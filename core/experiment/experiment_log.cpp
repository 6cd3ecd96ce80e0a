/*
 * Turns the experiment log into text and back. Add blanks ASCII controls and escapes reordering
 * characters so that every entry stays one line. LogLine joins the clock, "  record N" and the
 * text, and LogFileText puts a line of sixteen hexadecimal fingerprint digits before them.
 * ParseLog splits the text on line feeds and may take a fingerprint from the first line that is
 * not blank. It accepts only lines that LogLine would write back unchanged, and refuses the whole
 * text at the first bad line or at a record count that goes backwards. RecordsAt is the one rule
 * for how many records an entry implies, shared by RecordCount and the order check.
 */
#include "experiment_log.h"

#include "text/unsafe_characters.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tav {

namespace {

// ParseLine splits a line at the first occurrence of this, so everything before it is taken as the
// clock.
constexpr std::string_view RecordWord = "  record ";
constexpr std::string_view TextGap = "  ";
constexpr std::string_view FingerprintWords = "records fingerprint ";
constexpr size_t FingerprintDigits = 16;
constexpr std::string_view HexDigits = "0123456789abcdef";

// The fingerprint of a line as LogFileText writes it; none when it is not one.
std::optional<uint64_t> FingerprintLine(std::string_view line) {
    if (!line.starts_with(FingerprintWords))
        return std::nullopt;
    line.remove_prefix(FingerprintWords.size());
    if (line.size() != FingerprintDigits)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : line) {
        const size_t digit = HexDigits.find(c);
        if (digit == std::string_view::npos)
            return std::nullopt;
        // Each digit adds four bits, so sixteen digits fill the 64 bits exactly. Only lower-case
        // digits are found in HexDigits, so an upper-case line is not a fingerprint.
        value = (value << 4) | digit;
    }
    return value;
}

bool IsControl(char c) {
    // Bytes 0–31 and DEL only. Bytes of multibyte UTF-8 sequences are 128 or more as unsigned, so
    // they are kept.
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

// `text` as one line of the log: its ASCII controls (line breaks, tabs) as blanks, the other
// controls and the characters that reorder text as escapes (\u202E), never raw.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (IsControl(c))
            c = ' ';
    // Text with no unsafe character is returned as blanked, without going through the escaping.
    if (!text::FirstUnsafeCharacter(text))
        return text;
    return text::EscapeUnsafeCharacters(text);
}

bool IsRecordText(std::string_view text) {
    // "recorded" alone or followed by a blank is a record's text; "recordedx" is taken as a
    // change.
    return text == RecordedText ||
           (text.starts_with(RecordedText) && text.substr(RecordedText.size()).starts_with(' '));
}

// One line as an entry; false when it is not one. Only what LogLine writes back unchanged is
// an entry: no control character (the writer would blank it) and the record number in its
// plain form (no leading zero).
bool ParseLine(std::string_view line, LogEntry& entry) {
    if (std::any_of(line.begin(), line.end(), IsControl) || text::FirstUnsafeCharacter(line))
        return false;
    const size_t word = line.find(RecordWord);
    if (word == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(word + RecordWord.size());
    // "record 012" is refused because LogLine writes the number as std::to_string gives it. This
    // also refuses record 0.
    if (rest.starts_with('0'))
        return false;
    int32_t record = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), record);
    // The check fails when there are no digits, on int32 overflow, or on a sign that gives a
    // number below 1.
    if (error != std::errc() || end == rest.data() || record < 1)
        return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    // Two blanks and a non-empty text must follow. For example, "14:02:31  record 12
    // tubocurarine" gives the clock "14:02:31", record 12 and the text "tubocurarine".
    if (!rest.starts_with(TextGap) || rest.size() == TextGap.size())
        return false;
    entry.clock = std::string(line.substr(0, word));
    entry.record = record;
    entry.text = std::string(rest.substr(TextGap.size()));
    entry.kind = IsRecordText(entry.text) ? LogKind::Record : LogKind::Change;
    return true;
}

// The number of records present at `entry`.
int32_t RecordsAt(const LogEntry& entry) {
    // A change at record 12 means 11 records exist; a record entry for 12 means 12.
    return entry.kind == LogKind::Record ? entry.record : entry.record - 1;
}

} // namespace

void ExperimentLog::Add(LogEntry entry) {
    entry.clock = OneLine(std::move(entry.clock));
    entry.text = OneLine(std::move(entry.text));
    entries_.push_back(std::move(entry));
}

std::vector<LogEntry> ExperimentLog::Changes() const {
    std::vector<LogEntry> changes;
    for (const LogEntry& entry : entries_)
        if (entry.kind == LogKind::Change)
            changes.push_back(entry);
    return changes;
}

int32_t ExperimentLog::RecordCount() const {
    return entries_.empty() ? 0 : RecordsAt(entries_.back());
}

std::string ExperimentLog::Text() const {
    std::string text;
    for (const LogEntry& entry : entries_)
        text.append(LogLine(entry)).append(1, '\n');
    return text;
}

std::string LogLine(const LogEntry& entry) {
    std::string line = entry.clock;
    line.append(RecordWord).append(std::to_string(entry.record)).append(TextGap);
    return line.append(entry.text);
}

std::string LogFileText(const ExperimentLog& log, uint64_t fingerprint) {
    std::string line(FingerprintWords);
    // High nibble first, from shift 60 down to 0, always sixteen digits with leading zeros, as
    // FingerprintLine expects.
    for (int shift = 60; shift >= 0; shift -= 4)
        line.append(1, HexDigits[(fingerprint >> shift) & 0xF]);
    return line.append(1, '\n').append(log.Text());
}

ParsedLog ParseLog(std::string_view text) {
    ParsedLog parsed;
    bool firstLine = true;
    int32_t lineNumber = 0;
    int32_t records = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is still read.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // All-blank lines are skipped but still counted, so the line number in a problem matches
        // the text.
        if (line.find_first_not_of(' ') == std::string_view::npos)
            continue;
        // Only the first line that is not blank may be the fingerprint. If it is not one, it is
        // parsed as an entry.
        if (std::exchange(firstLine, false)) {
            parsed.fingerprint = FingerprintLine(line);
            if (parsed.fingerprint)
                continue;
        }
        LogEntry entry;
        const bool read = ParseLine(line, entry);
        // Equal counts pass: a record entry 4 followed by a change at 5 both give 4. A change at 5
        // after record entry 5 gives 4 < 5 and is refused.
        if (!read || RecordsAt(entry) < records) {
            // The refusal drops every entry read so far and the fingerprint too.
            return {{},
                    std::nullopt,
                    "line " + std::to_string(lineNumber) +
                        (read ? " goes back to an earlier record" : " is not a log entry")};
        }
        records = RecordsAt(entry);
        parsed.log.Add(std::move(entry));
    }
    return parsed;
}

} // namespace tav
