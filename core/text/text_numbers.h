#pragma once

// Reading numbers out of typed text, building and parsing the KEY=value lines of a data file
// header, array minimum and maximum, and the program's number text forms. No state.

#include "base/warning_sink.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tav {

// The number in `text`, which may stand among words or units that hold no number characters
// ("+-.0123456789Ee"). Any other character counts as a blank. A text with no number, with a
// second number, or with a value beyond the long double range gives `fallback`.
[[nodiscard]] long double ExtractFloat(std::string_view text, float fallback);

// The number ExtractFloat finds in `text`; none where it would give its fallback.
[[nodiscard]] std::optional<long double> ExtractNumber(std::string_view text);

// `typed` with its commas made points when it holds no point: "2,5 nA" as "2.5 nA", the way a
// user whose language writes decimals with a comma types a number. Numbers are read with a point
// for decimals, whatever the locale.
[[nodiscard]] std::string DecimalCommasAsPoints(std::string_view typed);

// The first run of number characters in `text`, read as a 32-bit integer. A run that is empty,
// not a whole integer or out of range gives 1.
[[nodiscard]] int32_t ExtractInt(std::string_view text);

// Appends `text` to the zero-terminated text in `array` when it ends strictly before `bound`;
// otherwise leaves the array alone and warns " Array Full ". No terminator is written: the
// array must be zero beyond its text. `bound` must not exceed the array's size.
void AppendText(std::span<uint8_t> array, int32_t bound, std::string_view text,
                const WarningSink& sink);

// Key, value text and CR LF, each appended by AppendText on its own.
void AppendFloatKey(std::span<uint8_t> array, int32_t bound, std::string_view key,
                    long double value, const WarningSink& sink);
void AppendIntKey(std::span<uint8_t> array, int32_t bound, std::string_view key, int32_t value,
                  const WarningSink& sink);
void AppendTextKey(std::span<uint8_t> array, int32_t bound, std::string_view key,
                   std::string_view value, const WarningSink& sink);

// The bytes after the first occurrence of `key` within bytes[0, length) up to the first CR or
// the end; empty when the key is absent. A mismatch restarts the key at the next byte without
// comparing the mismatching byte with the key's first character again.
[[nodiscard]] std::string FindKeyValue(std::span<const uint8_t> bytes, int32_t length,
                                       std::string_view key);

// Each leaves `target` unchanged when the key is absent or its value empty; a value that is not
// a number gives 1.0 (float) or 1 (integer).
void ReadFloatKey(std::span<const uint8_t> bytes, int32_t length, std::string_view key,
                  float& target);
void ReadIntKey(std::span<const uint8_t> bytes, int32_t length, std::string_view key,
                int32_t& target);
void ReadTextKey(std::span<const uint8_t> bytes, int32_t length, std::string_view key,
                 std::string& target);

// Smallest or largest of values[0..h] (h is the index of the last value, not a count). With
// h < 0 the start value is returned: 2147483647, -2147483647, 1e38f and -1e38f.
[[nodiscard]] int32_t MinInt(std::span<const int32_t> values, int32_t h);
[[nodiscard]] int32_t MaxInt(std::span<const int32_t> values, int32_t h);
[[nodiscard]] float MinFloat(std::span<const float> values, int32_t h);
[[nodiscard]] float MaxFloat(std::span<const float> values, int32_t h);

// Clamps as the window uses them: MinInt of (MaxInt of (value, lo), hi).
[[nodiscard]] int32_t ClampInt(int32_t value, int32_t lo, int32_t hi);

// General number form with `precision` significant digits: plain when 0.0001 <= |v| < 10^precision,
// otherwise "d.dddE-n" (no "+", no leading exponent zeros); trailing zeros removed.
[[nodiscard]] std::string FormatGeneral(long double value, int precision);

// printf-like formatting of the window's texts ("%5.4g ms", " Rec. %d/%d ", "Vm= %5.2f mV").
// Supports %d (truncated toward zero, saturating), %[W][.P]f and %[W][.P]g, where g is
// FormatGeneral right-aligned in W; every conversion takes the next number of `args`.
[[nodiscard]] std::string FormatText(std::string_view format,
                                     std::initializer_list<long double> args);

} // namespace tav
