/*
 * Writes a QuantalAnalysis as a text table, as CSV and as one JSON object, the three writers
 * sharing small formatters. Named gives the direct, failures and variance estimates in that order
 * to every writer, with the binomial figures always after them. Fixed writes decimals with a point
 * and no negative zero, and JsonNumber turns a value that is not finite into null. Strings are
 * built by appending pieces, never by adding a literal in front of a temporary.
 */
#include "analysis_report.h"

#include "text/csv_text.h"
#include "text/point_numbers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace tav {

namespace {

// The pointer aims into the QuantalEstimates it was taken from, so a NamedEstimate must not
// outlive those estimates.
struct NamedEstimate {
    const char* name;
    const QuantalEstimate* estimate;
};

std::array<NamedEstimate, 3> Named(const QuantalEstimates& e) {
    return {{{"direct", &e.direct}, {"failures", &e.failures}, {"variance", &e.variance}}};
}

// `value` with `decimals` decimals, "-0" written as "0".
std::string Fixed(double value, int decimals) {
    std::string s = PointFixed(value, decimals);
    // A string of only '-', '0' and '.' that starts with '-' is a negative that rounded to zero:
    // for example, -0.0004 at 3 decimals gives "-0.000", which is written as "0.000".
    if (s.find_first_not_of("-0.") == std::string::npos && s.starts_with('-'))
        s.erase(0, 1);
    return s;
}

// JSON has no NaN or infinity, so those become null; a finite value gets six significant digits.
std::string JsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    return PointGeneral(value, 6);
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A heading line as one comment line of the CSV: its line breaks as blanks, so that nothing of
// it starts a row of its own.
std::string CommentLine(std::string_view line) {
    std::string out = "# ";
    for (const char c : line)
        out += c == '\n' || c == '\r' ? ' ' : c;
    return out + "\n";
}

// Appends each piece to `out`. Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict)
// about a literal added in front of a temporary string.
void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces)
        out.append(piece);
}

// The separator goes only between amplitudes, so a record with no minis gives an empty string;
// amplitudes 0.5 and 1.25 with " " give "0.500 1.250".
std::string MiniList(const RecordMeasurement& r, const char* separator) {
    std::string out;
    for (const MiniPotential& m : r.minis)
        Append(out, {out.empty() ? "" : separator, Fixed(m.amplitudeMv, 3)});
    return out;
}

// A time of the record's shape: empty when it was not measured.
std::string ShapeTime(double ms) {
    // Zero or a negative time marks a value that was not measured.
    return ms > 0 ? Fixed(ms, 3) : std::string();
}

std::string ShapeJson(double ms) {
    return ms > 0 ? JsonNumber(ms) : std::string("null");
}

// The negated test also turns NaN into an empty string. Otherwise the figure is rounded to the
// nearest whole number: 56.6 gives " of about 57 expected".
std::string Expected(const QuantalAnalysis& a) {
    if (!(a.meppExpected > 0))
        return "";
    return " of about " + std::to_string(static_cast<int64_t>(std::lround(a.meppExpected))) +
           " expected" + (a.meppExpectedInNormalBath ? " in a normal bath" : "");
}

std::string Summary(const QuantalAnalysis& a) {
    char text[320];
    // The EPP reading time is the number of samples from the stimulus to eppLatency times dtMs:
    // samples 100 and 350 at 0.01 ms give "2.50".
    std::snprintf(text, sizeof text,
                  "mean MEPP %s mV (SD %s mV, %d found%s); failure threshold %s mV; EPP read %s "
                  "ms after the stimulus; noise %s mV\n",
                  Fixed(a.meppMeanMv, 3).c_str(), Fixed(a.meppSpreadMv, 3).c_str(), a.meppCount,
                  Expected(a).c_str(), Fixed(a.failureThresholdMv, 3).c_str(),
                  Fixed((a.windows.eppLatency - a.windows.stimulus) * a.windows.dtMs, 2).c_str(),
                  Fixed(a.noiseMv, 3).c_str());
    return text;
}

std::string BinomialText(const BinomialEstimate& b) {
    if (!b.made)
        return "";
    char text[400];
    std::snprintf(text, sizeof text, "%-9s p = %s +/- %s, n = %s +/- %s   (%s)\n", "binomial",
                  Fixed(b.p, 3).c_str(), Fixed(b.pSe, 3).c_str(), Fixed(b.n, 1).c_str(),
                  Fixed(b.nSe, 1).c_str(), b.formula.c_str());
    return text;
}

// Writes two rows, p and n, each with its value and standard error (4 and 2 decimals) and the same
// quoted formula; nothing at all when no binomial estimate was made.
std::string BinomialCsv(const BinomialEstimate& b) {
    if (!b.made)
        return "";
    std::string out;
    Append(out, {"binomial p,", Fixed(b.p, 4), ",", Fixed(b.pSe, 4), ",", QuotedCsvField(b.formula),
                 "\n", "binomial n,", Fixed(b.n, 2), ",", Fixed(b.nSe, 2), ",",
                 QuotedCsvField(b.formula), "\n"});
    return out;
}

std::string BinomialJson(const BinomialEstimate& b) {
    if (!b.made)
        return "null";
    std::string out;
    // The reason is written even when the estimate was made.
    Append(out,
           {"{\"p\": ", JsonNumber(b.p), ", \"n\": ", JsonNumber(b.n),
            ", \"p_se\": ", JsonNumber(b.pSe), ", \"n_se\": ", JsonNumber(b.nSe),
            ", \"formula\": ", JsonString(b.formula), ", \"reason\": ", JsonString(b.reason), "}"});
    return out;
}

// An estimate refused because another figure replaces it keeps its place, its m null with the
// reason; any other estimate not made is null.
std::string EstimateJson(const QuantalEstimate& e, bool replaced) {
    std::string out;
    if (e.made)
        Append(out, {"{\"m\": ", JsonNumber(e.m), ", \"se\": ", JsonNumber(e.se),
                     ", \"formula\": ", JsonString(e.formula), "}"});
    else if (replaced)
        Append(out, {"{\"m\": null, \"se\": null, \"reason\": ", JsonString(e.reason), "}"});
    else
        out = "null";
    return out;
}

// An action potential wins over being left out, and being left out wins over the failure flag, so
// each record shows exactly one status.
std::string Status(const RecordMeasurement& r) {
    return r.actionPotential ? "(AP)" : r.disturbed ? "(left)" : r.failure ? "yes" : "no";
}

} // namespace

// Starts with the summary line, then one line per named estimate with its name padded to 9
// columns, the binomial line when it was made, and each note last.
std::string EstimatesText(const QuantalAnalysis& a) {
    std::string out = Summary(a);
    for (const NamedEstimate& n : Named(a.estimates)) {
        const QuantalEstimate& e = *n.estimate;
        char text[320];
        if (e.made)
            std::snprintf(text, sizeof text, "%-9s m = %s +/- %s   (%s)\n", n.name,
                          Fixed(e.m, 3).c_str(), Fixed(e.se, 3).c_str(), e.formula.c_str());
        else
            std::snprintf(text, sizeof text, "%-9s not made: %s\n", n.name, e.reason.c_str());
        out += text;
    }
    out += BinomialText(a.estimates.binomial);
    for (const std::string& note : a.notes)
        Append(out, {"note: ", note, "\n"});
    return out;
}

// Columns are padded to the widths of the header line; shape times that were not measured leave
// their columns blank.
std::string AnalysisText(const QuantalAnalysis& a) {
    std::string out = "record    epp_mV  failure  latency_ms  rise_ms  decay_ms  minis_mV\n";
    for (const RecordMeasurement& r : a.records) {
        char text[128];
        std::snprintf(text, sizeof text, "%6d  %8s  %-7s  %10s  %7s  %8s  ", r.record,
                      Fixed(r.eppMv, 3).c_str(), Status(r).c_str(), ShapeTime(r.latencyMs).c_str(),
                      ShapeTime(r.riseMs).c_str(), ShapeTime(r.decayMs).c_str());
        Append(out, {text, MiniList(r, " "), "\n"});
    }
    Append(out, {"\n", EstimatesText(a)});
    return out;
}

std::string AnalysisCsv(const QuantalAnalysis& a, const std::string& title) {
    return AnalysisCsv(a, std::vector<std::string>{title});
}

// The heading lines come first, then the record table, a blank row, the estimate table, and the
// binomial rows, which reuse that table's columns.
std::string AnalysisCsv(const QuantalAnalysis& a, const std::vector<std::string>& heading) {
    std::string out;
    for (const std::string& line : heading)
        out += CommentLine(line);
    Append(out, {"record,epp_mV,failure,left_out,action_potential,latency_ms,rise_ms,decay_ms,"
                 "minis_mV\n"});
    for (const RecordMeasurement& r : a.records)
        Append(out, {std::to_string(r.record), ",", Fixed(r.eppMv, 3), ",", r.failure ? "1" : "0",
                     ",", r.disturbed ? "1" : "0", ",", r.actionPotential ? "1" : "0", ",",
                     ShapeTime(r.latencyMs), ",", ShapeTime(r.riseMs), ",", ShapeTime(r.decayMs),
                     ",", QuotedCsvField(MiniList(r, " ")), "\n"});
    out += "\nestimate,m,se,formula\n";
    for (const NamedEstimate& n : Named(a.estimates)) {
        const QuantalEstimate& e = *n.estimate;
        // An estimate not made leaves m and se empty and carries "not made: " and its reason in
        // the formula column.
        const std::string formula = e.made ? e.formula : std::string("not made: ").append(e.reason);
        Append(out, {n.name, ",", e.made ? Fixed(e.m, 4) : "", ",", e.made ? Fixed(e.se, 4) : "",
                     ",", QuotedCsvField(formula), "\n"});
    }
    return out + BinomialCsv(a.estimates.binomial);
}

std::string AnalysisJson(const QuantalAnalysis& a) {
    std::string out = "{\"records\": [";
    for (size_t i = 0; i < a.records.size(); ++i) {
        const RecordMeasurement& r = a.records[i];
        // A leading ", " for every entry after the first keeps the array valid JSON; the same
        // pattern separates minis and notes.
        Append(out, {i ? ", " : "", "{\"record\": ", std::to_string(r.record), ", \"epp_mV\": ",
                     JsonNumber(r.eppMv), ", \"failure\": ", r.failure ? "true" : "false",
                     ", \"left_out\": ", r.disturbed ? "true" : "false",
                     ", \"action_potential\": ", r.actionPotential ? "true" : "false",
                     ", \"latency_ms\": ", ShapeJson(r.latencyMs),
                     ", \"rise_ms\": ", ShapeJson(r.riseMs),
                     ", \"decay_ms\": ", ShapeJson(r.decayMs), ", \"minis_mV\": ["});
        for (size_t k = 0; k < r.minis.size(); ++k)
            Append(out, {k ? ", " : "", JsonNumber(r.minis[k].amplitudeMv)});
        out += "]}";
    }
    Append(
        out,
        {"], \"mepp_mean_mV\": ", JsonNumber(a.meppCount > 0 ? a.meppMeanMv : NAN),
         ", \"mepp_found\": ", std::to_string(a.meppCount), ", \"mepp_expected\": ",
         a.meppExpected > 0 ? JsonNumber(a.meppExpected) : "null", ", \"mepp_expected_bath\": ",
         a.meppExpected > 0 ? (a.meppExpectedInNormalBath ? "\"normal\"" : "\"recorded\"") : "null",
         ", \"noise_mV\": ", JsonNumber(a.noiseMv),
         ", \"failure_threshold_mV\": ", JsonNumber(a.failureThresholdMv), ", \"estimates\": {"});
    bool first = true;
    for (const NamedEstimate& n : Named(a.estimates)) {
        const QuantalEstimate& e = *n.estimate;
        Append(out, {first ? "" : ", ", JsonString(n.name), ": "});
        first = false;
        // Comparing addresses picks out the variance entry; it counts as replaced only when the
        // binomial estimate was made.
        out += EstimateJson(e, &e == &a.estimates.variance && a.estimates.binomial.made);
    }
    Append(out, {", \"binomial\": ", BinomialJson(a.estimates.binomial), "}, \"notes\": ["});
    for (size_t i = 0; i < a.notes.size(); ++i)
        Append(out, {i ? ", " : "", JsonString(a.notes[i])});
    return out + "]}\n";
}

} // namespace tav
