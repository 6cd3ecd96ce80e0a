#pragma once

// The Unicode data the core's text routines need, generated from Python's unicodedata by
// scripts/make-unicode-tables (core/text/unicode_tables.cpp). Every table is sorted by its
// first character, for binary search. Hangul syllables are in none: they are composed and
// decomposed by arithmetic.

#include <cstdint>
#include <span>

namespace tav::text {

// A character and the characters it maps to: pool[offset, offset + length).
struct MappedCharacter {
    char32_t character;
    uint16_t offset;
    uint8_t length;
};

struct MappingTable {
    std::span<const MappedCharacter> entries;
    std::span<const char32_t> pool;
};

// Characters first..last, all of canonical combining class `combiningClass` (never 0).
struct CombiningClassRun {
    char32_t first;
    char32_t last;
    uint8_t combiningClass;
};

// `first` followed by `second` composes to `composite`.
struct Composition {
    char32_t first;
    char32_t second;
    char32_t composite;
};

// Each character's full canonical decomposition (recursive, canonically ordered).
[[nodiscard]] MappingTable Decompositions();

// Each character's full case folding, as Python's str.casefold() gives it.
[[nodiscard]] MappingTable CaseFoldings();

[[nodiscard]] std::span<const CombiningClassRun> CombiningClasses();

// The pairs that compose in normalisation form C, sorted by first, then second.
[[nodiscard]] std::span<const Composition> PrimaryComposites();

} // namespace tav::text
