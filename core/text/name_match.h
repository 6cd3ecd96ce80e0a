#pragma once

// Comparing people's names as a teacher would: "Zoë" typed precomposed or with a combining
// diaeresis, "ÉLISE" and "élise", "O’Brien" and "O'Brien" each name one person.

#include <string>
#include <string_view>

namespace tav::text {

// The form of `name` (UTF-8) two names are compared in: NfcCaseFolded, with the typographic
// apostrophes and quotes (’ ‘ ʼ “ ”) made plain (' and "). Equal results are the same name.
[[nodiscard]] std::string NameForMatching(std::string_view name);

} // namespace tav::text
