#pragma once

// Unicode normalisation of UTF-8 text, for comparing what people type: the same name typed with
// a precomposed "ë" or with "e" and a combining diaeresis, in capitals or not, is one name.

#include <string>
#include <string_view>

namespace tav::text {

// `utf8` in normalisation form C: canonical decomposition, canonical ordering, then canonical
// composition. Text that is not well-formed UTF-8 is returned as it is.
[[nodiscard]] std::string Nfc(std::string_view utf8);

// `utf8` decomposed, fully case folded (as Python's str.casefold(): "ß" and "SS" both give
// "ss"), then in normalisation form C: two texts give the same result exactly when they are the
// same text regardless of case and Unicode form. Text that is not well-formed UTF-8 is returned
// as it is.
[[nodiscard]] std::string NfcCaseFolded(std::string_view utf8);

} // namespace tav::text
