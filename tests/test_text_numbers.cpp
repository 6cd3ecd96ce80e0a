// Numbers in typed text, header key lines, array extremes, the program's number text forms and
// the saturating truncation.

#include "text/text_numbers.h"
#include "text/truncation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace tav;

namespace {

// Collects what the core would show in warning boxes.
struct Warnings {
    // Holds each warning text in the order the sink received it, so a test can check both how many
    // warnings came and which ones.
    std::vector<std::string> texts;
    // The lambda captures this, so a copy of a Warnings would still push into the original's
    // texts; each test therefore uses its object in place.
    WarningSink sink = [this](const std::string& text) { texts.push_back(text); };
};

// Gives a byte view over the string's own storage, which stays valid only while that string lives
// unchanged; the views over strings built with the s suffix keep their embedded zero bytes.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int32_t Length(const std::string& s) {
    return static_cast<int32_t>(s.size());
}

// Reads the block up to its first zero byte, or takes all 512 bytes if there is none; because
// every test block starts zeroed, this is exactly the text appended so far.
std::string TextOf(const std::array<uint8_t, 512>& block) {
    std::string s;
    for (uint8_t b : block) {
        if (b == 0)
            break;
        s += static_cast<char>(b);
    }
    return s;
}

} // namespace

// The fallback -99 differs from every value a row expects on success, so a failed parse cannot
// pass as 0 or 1; equality is exact, so each result must match its long double literal bit for
// bit.
TEST(ExtractFloat, Table) {
    constexpr float fallback = -99.0f;
    struct Row {
        const char* name;
        std::string text;
        long double expected;
    };
    const Row rows[] = {
        {"unit after a blank", "1.5 mV", 1.5L},
        {"unit glued on", "-80mV", -80.0L},
        {"unit in front", "mV -80", -80.0L},
        {"milliseconds", "10 ms", 10.0L},
        {"exponent and molar unit", "1e-3 M", 1e-3L},
        {"typed stimulus text", " 5 nA", 5.0L},
        {"explicit plus sign and exponent sign", "+2E+2", 200.0L},
        {"leading point", ".5", 0.5L},
        {"a full stop alone is zero", ".", 0.0L},
        {"exponent without digits counts as 0", "5E", 5.0L},
        {"empty text", "", fallback},
        {"blanks only", "   ", fallback},
        {"sign without digits", "-", fallback},
        {"e of sec is a number character", "5 sec", fallback},
        {"comma leaves two numbers", "1,5", fallback},
        {"second sign starts a second number", "2-3", fallback},
        {"two points", "1.2.3", fallback},
        {"beyond the extended range", "1e5000", fallback},
    };
    // SCOPED_TRACE puts the row name into any failure message, since all rows share one EXPECT
    // line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExtractFloat(row.text, fallback), row.expected);
    }
}

// ExtractInt takes no fallback: every failing row expects 1, which is indistinguishable from a
// real "1"; only the first run of number characters is read, and a point, a second sign or
// overflow past int32 makes it fail.
TEST(ExtractInt, Table) {
    struct Row {
        const char* name;
        std::string text;
        int32_t expected;
    };
    const Row rows[] = {
        {"plain", "42", 42},
        {"sign inside words", "x-5y", -5},
        {"letters after", "12abc", 12},
        {"letters before", "abc12", 12},
        {"only the first run counts", "12 34", 12},
        {"plus sign", "+7", 7},
        {"most negative", "-2147483648", std::numeric_limits<int32_t>::min()},
        {"most positive", "2147483647", std::numeric_limits<int32_t>::max()},
        {"point in the run", "3.7", 1},
        {"second sign in the run", "5-3", 1},
        {"one above the range", "2147483648", 1},
        {"far out of range", "99999999999", 1},
        {"empty", "", 1},
        {"sign alone", "-", 1},
        {"record box text: the e of Rec starts the run", FormatText(" Rec. %d/%d ", {3, 12}), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExtractInt(row.text), row.expected);
    }
}

// With a limit of 511 in a 512-byte block, text may reach index 509 at most, so indices 510 and
// 511 stay zero; text that does not fit is dropped whole, not cut, and raises one " Array Full "
// warning.
TEST(AppendText, BoundIsNeverReached) {
    struct Row {
        const char* name;
        size_t filled; // characters already in the block
        size_t added;
        bool accepted;
    };
    const Row rows[] = {
        {"510 characters into an empty block end at index 509", 0, 510, true},
        {"511 characters would end at index 510", 0, 511, false},
        {"index 509 is the last one accepted", 509, 1, true},
        {"nothing goes to index 510", 510, 1, false},
        {"an empty text at the limit appends nothing and is no error", 510, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::array<uint8_t, 512> block{};
        Warnings w;
        // The first append only fills the block, and the assertion makes sure any warning checked
        // below came from the second append.
        AppendText(block, 511, std::string(row.filled, 'a'), w.sink);
        ASSERT_TRUE(w.texts.empty());
        AppendText(block, 511, std::string(row.added, 'b'), w.sink);
        const std::string expected =
            std::string(row.filled, 'a') + std::string(row.accepted ? row.added : 0, 'b');
        EXPECT_EQ(TextOf(block), expected);
        EXPECT_EQ(block[510], 0);
        EXPECT_EQ(block[511], 0);
        if (row.accepted)
            EXPECT_TRUE(w.texts.empty());
        else
            EXPECT_EQ(w.texts, std::vector<std::string>{" Array Full "});
    }
}

// Each key line is key, value, then carriage return and line feed; the float 0.15f prints as
// 0.150000005960464 because its exact binary value is shown to 15 significant digits, and text
// values keep their blanks.
TEST(AppendKey, LineForms) {
    std::array<uint8_t, 512> block{};
    Warnings w;
    AppendFloatKey(block, 511, "AD=", 0.15f, w.sink);
    AppendIntKey(block, 511, "YZ0=", -5, w.sink);
    AppendTextKey(block, 511, "ID=", " a b ", w.sink);
    EXPECT_EQ(TextOf(block), "AD=0.150000005960464\r\nYZ0=-5\r\nID= a b \r\n");
    EXPECT_TRUE(w.texts.empty());
}

// After 500 filler bytes, "ID=" plus 20 values plus the line end would not fit; the key and line
// end are still written (ending at index 504), only the value is dropped, with one warning.
TEST(AppendKey, ValueThatDoesNotFitLeavesKeyAndLineEnd) {
    std::array<uint8_t, 512> block{};
    Warnings w;
    AppendText(block, 511, std::string(500, 'x'), w.sink);
    AppendTextKey(block, 511, "ID=", std::string(20, 'v'), w.sink);
    EXPECT_EQ(TextOf(block), std::string(500, 'x') + "ID=\r\n");
    EXPECT_EQ(w.texts, std::vector<std::string>{" Array Full "});
}

// FindKeyValue returns the bytes after the first match of the key up to a carriage return or the
// given length; a length of -1 in a row means the whole string.
TEST(FindKeyValue, Table) {
    using namespace std::string_literals;
    struct Row {
        const char* name;
        std::string bytes;
        int32_t length; // -1: all bytes
        const char* key;
        std::string expected;
    };
    const Row rows[] = {
        {"value up to the carriage return, blanks kept", "NC=1\r\nID= ab \r\n", -1, "ID=", " ab "},
        {"first of two", "NC=1\r\nNC=2\r\n", -1, "NC=", "1"},
        {"key at the very end takes the rest, zero bytes too", "NR=0\r\nNC=7\0\0"s, -1,
         "NC=", "7\0\0"s},
        {"key right at the end has an empty value", "NR=0\r\nNC=", -1, "NC=", ""},
        {"found inside another value", "ID=xNC=5\r\n", -1, "NC=", "5"},
        {"a partial match is not retried as a start", "NNC=1\r\n", -1, "NC=", ""},
        {"restart does work after an unrelated byte", "NXNC=1\r\n", -1, "NC=", "1"},
        {"keys are case-sensitive", "nc=1\r\n", -1, "NC=", ""},
        {"absent", "NC=1\r\n", -1, "NR=", ""},
        {"key beyond the length is not seen", "NC=1\r\nNR=3\r\n", 6, "NR=", ""},
        {"value cut at the length", "NR=345\r\n", 5, "NR=", "34"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A negative row length is replaced by the full string length, so only the two cut rows
        // pass a shorter length.
        const int32_t length = row.length < 0 ? Length(row.bytes) : row.length;
        EXPECT_EQ(FindKeyValue(Bytes(row.bytes), length, row.key), row.expected);
    }
}

// A value with no number in it sets 1, an empty value or a missing key leaves the target
// unchanged, and a value beyond the float range becomes the largest finite float instead of
// infinity.
TEST(ReadKey, NotANumberGivesOneAndEmptyKeeps) {
    const std::string header = "AD=volts\r\nNR=many\r\nDT=\r\nID=\r\nYG0=2.5\r\nNZ=-3\r\n"
                               "YU0=mV\r\nBIG=1e300\r\n";
    const auto b = Bytes(header);
    const int32_t len = Length(header);
    struct FloatRow {
        const char* name;
        const char* key;
        float expected;
    };
    const FloatRow floats[] = {
        {"letters give 1.0", "AD=", 1.0f},
        {"empty value keeps", "DT=", 7.5f},
        {"missing key keeps", "XX=", 7.5f},
        {"number", "YG0=", 2.5f},
        {"beyond the float range stays finite", "BIG=", std::numeric_limits<float>::max()},
    };
    for (const auto& row : floats) {
        SCOPED_TRACE(row.name);
        // Presetting 7.5, a value no row parses, makes "left unchanged" distinguishable from any
        // written result.
        float target = 7.5f;
        ReadFloatKey(b, len, row.key, target);
        EXPECT_EQ(target, row.expected);
    }
    struct IntRow {
        const char* name;
        const char* key;
        int32_t expected;
    };
    const IntRow ints[] = {
        {"letters give 1", "NR=", 1},
        {"empty value keeps", "DT=", 9},
        {"missing key keeps", "XX=", 9},
        {"negative", "NZ=", -3},
    };
    for (const auto& row : ints) {
        SCOPED_TRACE(row.name);
        int32_t target = 9;
        ReadIntKey(b, len, row.key, target);
        EXPECT_EQ(target, row.expected);
    }
    std::string text = "kept";
    ReadTextKey(b, len, "ID=", text);
    EXPECT_EQ(text, "kept");
    ReadTextKey(b, len, "YU0=", text);
    EXPECT_EQ(text, "mV");
}

// The scans start from ±2147483647 and ±1e38, not from the type limits, so a lone int32 minimum
// still yields -2147483647 and a float of 2e38 never replaces the 1e38 start; h is the inclusive
// last index.
TEST(Extremes, StartValuesAndLastIndex) {
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    const std::array<int32_t, 1> onlyLowest{lowest};
    const std::array<int32_t, 3> ints{3, -2, 5};
    const std::array<float, 2> floats{1.5f, 2.5f};
    const std::array<float, 1> huge{2e38f};

    // h is the index of the last value: h = 0 looks at one value, h = -1 at none.
    EXPECT_EQ(MaxInt(onlyLowest, 0), -2147483647);
    // With h = -1 no element is read, so the start value itself comes back.
    EXPECT_EQ(MinInt(ints, -1), 2147483647);
    EXPECT_EQ(MaxInt(ints, -1), -2147483647);
    EXPECT_EQ(MinInt(ints, 0), 3);
    EXPECT_EQ(MinInt(ints, 2), -2);
    EXPECT_EQ(MaxInt(ints, 2), 5);
    EXPECT_EQ(MinFloat(floats, -1), 1e38f);
    EXPECT_EQ(MaxFloat(floats, -1), -1e38f);
    EXPECT_EQ(MaxFloat(floats, 1), 2.5f);
    EXPECT_EQ(MinFloat(floats, 1), 1.5f);
    // A value beyond the start value is never taken.
    EXPECT_EQ(MinFloat(huge, 0), 1e38f);

    // The value comes first and the bounds after it: 0 rises to 1, 9 falls to 5, and 3 stays.
    EXPECT_EQ(ClampInt(0, 1, 5), 1);
    EXPECT_EQ(ClampInt(9, 1, 5), 5);
    EXPECT_EQ(ClampInt(3, 1, 5), 3);
}

// At 15 significant digits, magnitudes from 0.0001 through 999999999999999 print plainly and the
// rest use E with no plus sign and no padded exponent; rounding happens first, so 0.0000999…
// becomes 0.0001 and prints plainly.
TEST(FormatGeneral, HeaderFloats) {
    struct Row {
        const char* name;
        long double value;
        std::string expected;
    };
    const Row rows[] = {
        {"float 0.15 shows all its digits", 0.15f, "0.150000005960464"},
        {"float 0.001 times 1000", static_cast<long double>(0.001f) * 1000, "1.00000004749745"},
        {"whole number", 7.0f, "7"},
        {"zero", 0.0L, "0"},
        {"negative", -12.5L, "-12.5"},
        {"smallest plain value", 0.0001L, "0.0001"},
        {"below it: scientific, negative exponent", 1.5e-5L, "1.5E-5"},
        {"two exponent digits", 1.25e-10L, "1.25E-10"},
        {"largest plain magnitude", 999999999999999.0L, "999999999999999"},
        {"positive exponent has no sign", 1e15L, "1E15"},
        {"rounding up to the plain range", 0.000099999999999999999L, "0.0001"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatGeneral(row.value, 15), row.expected);
    }
}

// %g output switches to the same E form beyond its digit count, after rounding: 99996 at four
// digits becomes 1.000E5, trailing zeros are dropped to 1E5, and width 5 pads it to "  1E5"; %d
// truncates toward zero and saturates at the int64 limits.
TEST(FormatText, WindowForms) {
    struct Row {
        const char* name;
        const char* format;
        long double value;
        std::string expected;
    };
    const Row rows[] = {
        {"width right-aligns", "%5.4g ms", 0.5L, "  0.5 ms"},
        {"four digits fill the width", "%5.4g ms", 10.24L, "10.24 ms"},
        {"beyond four digits goes scientific", "%5.4g ms", 12346.0L, "1.235E4 ms"},
        {"rounding carries into the exponent", "%5.4g ms", 99996.0L, "  1E5 ms"},
        {"molar concentration", " %.4g M", 5e-7L, " 5E-7 M"},
        {"millimolar", " %.1f mM", 145.0L, " 145.0 mM"},
        {"millivolts", " %.1f mV ", -84.19L, " -84.2 mV "},
        {"fixed with width", "T= %5.2f ms", 1.5L, "T=  1.50 ms"},
        {"margin", "%5.1f cm", 2.3L, "  2.3 cm"},
        {"integer", "%d pts", -5.0L, "-5 pts"},
        {"integer truncates toward zero", "%d", -2.9L, "-2"},
        {"absurd integer saturates instead of wrapping", "%d", 1e30L, "9223372036854775807"},
        {"absurd negative integer", "%d", -1e30L, "-9223372036854775808"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatText(row.format, {row.value}), row.expected);
    }
    // Several arguments are taken in order, one per conversion.
    EXPECT_EQ(FormatText(" Rec. %d/%d ", {3, 12}), " Rec. 3/12 ");
}

// Conversion truncates toward zero and clamps to the target type's range, and NaN gives 0; Trunc
// gives the 32-bit result and TruncSaturate the type named in its template argument.
TEST(TruncSaturate, Table) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double value;
        int32_t as32;
        int16_t as16;
    };
    const Row rows[] = {
        {"positive truncates down", 2.9, 2, 2},
        {"negative truncates up", -2.9, -2, -2},
        {"below one count", -0.99, 0, 0},
        {"16-bit overflow", 40000.0, 40000, 32767},
        {"16-bit underflow", -40000.0, -40000, -32768},
        {"just below the 32-bit top", 2147483646.9, 2147483646, 32767},
        {"32-bit top", 2147483647.5, 2147483647, 32767},
        {"32-bit bottom", -2147483648.5, std::numeric_limits<int32_t>::min(), -32768},
        {"huge", 1e300, std::numeric_limits<int32_t>::max(), 32767},
        {"huge negative", -1e300, std::numeric_limits<int32_t>::min(), -32768},
        {"infinity", inf, std::numeric_limits<int32_t>::max(), 32767},
        {"minus infinity", -inf, std::numeric_limits<int32_t>::min(), -32768},
        {"not a number", nan, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Trunc(row.value), row.as32);
        EXPECT_EQ(TruncSaturate<int16_t>(row.value), row.as16);
    }
    EXPECT_EQ(TruncSaturate<int64_t>(1e19), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncSaturate<int64_t>(-1e19), std::numeric_limits<int64_t>::min());
    // -9e18 lies within the int64 range and is exactly representable as a double, so it converts
    // without saturating.
    EXPECT_EQ(TruncSaturate<int64_t>(-9e18), static_cast<int64_t>(-9e18));
}
