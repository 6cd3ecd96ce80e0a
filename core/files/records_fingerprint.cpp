/*
 * Hashes record bytes with FNV-1a over little-endian 64-bit words, and keeps a partial word in
 * pending_ between Add calls, so how the bytes are split never changes the result.
 */
#include "records_fingerprint.h"

namespace tav {

namespace {

constexpr uint64_t Prime = 0x100000001b3ULL; // FNV-1a's 64-bit prime

} // namespace

void RecordsFingerprint::Mix(uint64_t word) {
    hash_ ^= word;
    hash_ *= Prime;
}

void RecordsFingerprint::Add(std::span<const uint8_t> bytes) {
    totalBytes_ += bytes.size();
    size_t i = 0;
    // A word begun by earlier bytes is completed first.
    for (; i < bytes.size() && pendingBytes_ != 0; ++i) {
        pending_ |= uint64_t{bytes[i]} << (8 * pendingBytes_);
        if (++pendingBytes_ == 8) {
            Mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        for (size_t b = 0; b < 8; ++b)
            word |= uint64_t{bytes[i + b]} << (8 * b);
        Mix(word);
    }
    for (; i < bytes.size(); ++i)
        pending_ |= uint64_t{bytes[i]} << (8 * pendingBytes_++);
}

uint64_t RecordsFingerprint::Value(int32_t records) const {
    RecordsFingerprint last = *this;
    if (last.pendingBytes_ != 0)
        last.Mix(last.pending_);
    // A short last word is padded with zero bytes, so the byte count is mixed in as well: 3 bytes
    // and the same 3 bytes plus a zero byte then give different fingerprints.
    last.Mix(totalBytes_);
    // Going through uint32_t makes a count of -1 mix as 0xFFFFFFFF rather than a sign-extended
    // 64-bit value.
    last.Mix(static_cast<uint64_t>(static_cast<uint32_t>(records)));
    return last.hash_;
}

} // namespace tav
