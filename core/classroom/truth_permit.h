#pragma once

// The true quanta of a seeded preparation are the teacher's: a student who had them could hand
// in the truth without doing the experiment. They are shown only to the holder of the class
// pack's marking key that gives a student that seed.

#include "base/file_error.h"

#include <cstdint>
#include <string>

namespace tav {

// Whether the marking key at `keyPath` lets its holder see the truth of a preparation drawn from
// `seed`: it must be a class pack's key, carrying the class secret, with a student of that seed.
// A refusal's reason is the whole message.
[[nodiscard]] FileResult PermitTruth(const std::string& keyPath, uint32_t seed);

} // namespace tav
