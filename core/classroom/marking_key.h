#pragma once

// The marking key of a class pack: one row per student with their seed, hidden drug and the
// noise-free figures of their preparation at the scenario's bath.

#include "base/file_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

inline constexpr std::string_view MarkingKeyHeader =
    "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content,class_secret";
// A key made before keys carried the class secret: read as well.
inline constexpr std::string_view SecretlessKeyHeader =
    "student,seed,unknown_drug,resting_mV,mepp_mV,quantal_content";

// The quantities a student answers, as the key's columns.
inline constexpr std::string_view UnknownDrugQuantity = "unknown_drug";
inline constexpr std::string_view RestingQuantity = "resting_mV";
inline constexpr std::string_view MeppQuantity = "mepp_mV";
inline constexpr std::string_view QuantalContentQuantity = "quantal_content";

struct KeyRow {
    std::string student;
    uint32_t seed = 0;
    std::string unknownDrug; // the hidden drug's short name; empty without one
    double restingMv = 0;
    double meppMv = 0;
    double quantalContent = 0;
    std::string classSecret; // the class pack's, the same on every row; empty in an older key
};

// A fresh class secret: 32 hexadecimal digits from the system's random source.
[[nodiscard]] std::string FreshClassSecret();

// One row of the key's text, with its line feed.
[[nodiscard]] std::string KeyLine(const KeyRow& row);

// The figures as the key writes them: 2, 3 and 2 decimals.
[[nodiscard]] std::string RestingText(double mv);
[[nodiscard]] std::string MeppText(double mv);
[[nodiscard]] std::string QuantalContentText(double m);

// The key at `path`; or a failure, when it cannot be read or is not a marking key, whose reason
// is the whole message (naming the line).
[[nodiscard]] FileResultOf<std::vector<KeyRow>> ReadMarkingKey(const std::string& path);

} // namespace tav
