// Testing eight bytes of a text at once; internal to the runtime's XML scanner.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_scan {

inline constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080, kLow7 = ~kHigh;

// The eight bytes at `p`, the first in the lowest byte on every machine.
inline uint64_t Load(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return std::endian::native == std::endian::little ? w : __builtin_bswap64(w);
}

// The high bit of each byte of `w` that equals `c`; exact, without carries between bytes.
inline uint64_t BytesEqual(uint64_t w, unsigned char c) {
    const uint64_t x = w ^ (c * kOnes);
    return ~(((x & kLow7) + kLow7) | x) & kHigh;
}

// The position, 0 to 7, of the first byte flagged in `hits` (not 0).
inline size_t FirstFlagged(uint64_t hits) {
    return static_cast<size_t>(std::countr_zero(hits)) / 8;
}

} // namespace byte_scan
