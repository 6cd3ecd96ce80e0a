#pragma once

// A fingerprint of an experiment file's records: a 64-bit FNV-1a hash over their bytes, taken
// eight bytes at a time (little-endian words, whatever the machine), and then over the number of
// records. The same records give the same fingerprint however the bytes arrive in pieces; a log
// carries it to tell the file it describes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tav {

class RecordsFingerprint {
public:
    // The next bytes of the records, in file order.
    void Add(std::span<const uint8_t> bytes);
    // The fingerprint of the bytes added so far as `records` records.
    [[nodiscard]] uint64_t Value(int32_t records) const;

private:
    void Mix(uint64_t word);

    uint64_t hash_ = 0xcbf29ce484222325ULL; // FNV-1a's offset basis
    uint64_t pending_ = 0;                  // bytes of a word not yet complete, low byte first
    size_t pendingBytes_ = 0;
    uint64_t totalBytes_ = 0;
};

} // namespace tav
