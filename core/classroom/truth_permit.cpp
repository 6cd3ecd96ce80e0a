/*
 * Decides whether a marking key lets its holder see a seeded preparation's true quanta. A key that
 * fails to read passes its error on. It is refused when its first row has no class secret, or when
 * none of its rows has the seed.
 */
#include "truth_permit.h"

#include "classroom/marking_key.h"

#include <algorithm>

namespace tav {

FileResult PermitTruth(const std::string& keyPath, uint32_t seed) {
    const FileResultOf<std::vector<KeyRow>> key = ReadMarkingKey(keyPath);
    if (!key)
        return Unexpected(key.error());
    const auto refused = [&](const std::string& why) {
        return Failed(FileFailure::Refused, keyPath, 0,
                      "the true quanta are not shown: " + keyPath + " " + why);
    };
    // An empty key counts as one without a class secret. Only the front row's secret is checked.
    if (key->empty() || key->front().classSecret.empty())
        return refused("carries no class secret (make the class pack again to have one)");
    const bool seeded = std::any_of(key->begin(), key->end(),
                                    [seed](const KeyRow& row) { return row.seed == seed; });
    if (!seeded)
        return refused("gives no student the seed " + std::to_string(seed));
    return {};
}

} // namespace tav
