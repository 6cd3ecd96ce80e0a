/*
 * Turns an opened experiment file into text for people: an aligned header summary, and a
 * tab-separated table with one line per record. Both take the header and channels from the reader.
 * WriteRecordLines also reads each record in turn and scans each channel's samples through
 * Position and Value for their extremes. Text from the file goes through Printable or Quoted, so
 * that each record stays on one line.
 */
#include "dump_output.h"

#include "terminal_text.h"
#include "text/text_numbers.h"
#include "tool_error.h"

#include <algorithm>
#include <vector>

namespace tavsim {

namespace {

// Text from the file as one printable piece: control and non-ASCII bytes, and the backslash,
// become \xNN, so that a damaged file cannot break the one-line-per-record layout.
std::string Printable(const std::string& text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '\\') {
            out += c;
        } else {
            // The high nibble, then the low nibble, picks the hex digits: byte 0x1F becomes \x1F.
            // The backslash is escaped too, so that a literal "\x" in the file cannot be read as
            // an escape.
            out.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 15]);
        }
    }
    return out;
}

std::string Quoted(const std::string& text) {
    std::string out(1, '"');
    out.append(Printable(text)).append(1, '"');
    return out;
}

// A float as the header shows it, to the digits a float holds.
std::string Number(long double value) {
    return tav::FormatGeneral(value, 7);
}

} // namespace

void WriteHeaderSummary(const tav::ExperimentFileReader& input, TextOutput& out) {
    const tav::TFileHeader& h = input.Header();
    out << "file                 " << EscapeControlCharacters(h.FileName) << '\n';
    out << "version              " << Number(h.Version) << '\n';
    out << "channels             " << std::to_string(h.NumChannels) << '\n';
    out << "samples per channel  " << std::to_string(h.NumSamples) << '\n';
    out << "records              " << std::to_string(h.NumRecords) << '\n';
    // The value is widened before multiplying, so the product is not rounded to float first; dt
    // 0.0001 prints as 0.1 ms.
    out << "interval             " << Number(static_cast<long double>(h.dt) * 1000) << " ms\n";
    out << "converter range      " << Number(h.ADCVoltageRange) << " V\n";
    out << "ident                " << Quoted(h.IdentLine) << '\n';
    // Channels() is indexed up to NumChannels - 1, so it must hold at least that many entries.
    for (int k = 0; k < h.NumChannels; ++k) {
        const tav::TChannel& ch = input.Channels()[static_cast<size_t>(k)];
        out << "channel " << std::to_string(k) << "            name " << Quoted(ch.Name)
            << ", units " << Quoted(ch.Units) << ", calibration "
            << Number(static_cast<long double>(ch.CalibrationFactor) * 1000) << " mV per "
            << Printable(ch.Units) << ", gain " << Number(ch.Gain) << ", zero level "
            << std::to_string(ch.ADCZero) << '\n';
    }
}

void WriteRecordLines(tav::ExperimentFileReader& input, TextOutput& out) {
    const tav::TFileHeader& h = input.Header();
    out << "record\tnumber\tstatus\ttype\tinterval_ms\tident";
    for (int k = 0; k < h.NumChannels; ++k) {
        const std::string& units = input.Channels()[static_cast<size_t>(k)].Units;
        std::string suffix;
        // With one channel the heading ends min_mV, max_mV; with two, min_mV_0 ... max_mV_1, so
        // channels with the same units still get distinct columns.
        if (h.NumChannels > 1)
            suffix.append(1, '_').append(std::to_string(k));
        out << "\tmin_" << Printable(units) << suffix << "\tmax_" << Printable(units) << suffix;
    }
    out << '\n';
    std::vector<int16_t> samples(tav::SampleBufferSize);
    tav::TAnalysisBlock block;
    // Positions count from 1; a record count of zero or less leaves the heading alone.
    for (int32_t n = 1; n <= h.NumRecords; ++n) {
        // A failed read ends the table by throwing, and the lines already written stay in out.
        if (const tav::FileResult read = input.Read(n, block, samples); !read)
            ThrowReadFailure(read.error());
        out << std::to_string(n) << '\t' << Number(block.RecordNumber) << '\t'
            << Printable(block.RecordStatus) << '\t' << Printable(block.RecordType) << '\t'
            << Number(static_cast<long double>(block.dt) * 1000) << '\t' << Quoted(block.Ident);
        for (int k = 0; k < h.NumChannels; ++k) {
            // The first sample seeds both extremes, so NumSamples must be at least 1; with exactly
            // 1, minimum and maximum are equal.
            float low = input.Value(k, samples[input.Position(k, 0)]);
            float high = low;
            for (int32_t i = 1; i < h.NumSamples; ++i) {
                const float v = input.Value(k, samples[input.Position(k, i)]);
                low = std::min(low, v);
                high = std::max(high, v);
            }
            // Adding +0 turns a zero of negative scale into 0, never -0.
            out << '\t' << PlainDecimal(low + 0.0f) << '\t' << PlainDecimal(high + 0.0f);
        }
        out << '\n';
    }
}

} // namespace tavsim
