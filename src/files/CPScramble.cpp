#include "files/CPScramble.h"

#include <array>

namespace {

constexpr std::size_t kKeySize = 1933;

// Fixed for good: every archive and scrambled file depends on these bytes.
constexpr std::array<std::uint8_t, kKeySize> MakeKey()
{
    std::array<std::uint8_t, kKeySize> key{};
    std::uint32_t state = 0x5EED1933u;
    for (auto& k : key) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        k = static_cast<std::uint8_t>(state >> 24);
    }
    return key;
}

constexpr std::array<std::uint8_t, kKeySize> kKey = MakeKey();

// Fixed-size pieces: a loop of a known, even count the compiler turns into
// whole vector registers, where a loop up to a variable bound went a byte at
// a time. The key is stored one piece longer than itself, so a piece may
// start anywhere in it without wrapping.
constexpr std::size_t kPiece = 256;

constexpr std::array<std::uint8_t, kKeySize + kPiece> MakeLongKey()
{
    std::array<std::uint8_t, kKeySize + kPiece> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = kKey[i % kKeySize];
    return key;
}

constexpr std::array<std::uint8_t, kKeySize + kPiece> kLongKey = MakeLongKey();

template <bool Add>
inline __attribute__((always_inline)) void ApplyPiece(std::uint8_t* __restrict bytes,
                                                      const std::uint8_t* __restrict key)
{
    for (std::size_t i = 0; i < kPiece; ++i)
        bytes[i] = static_cast<std::uint8_t>(Add ? bytes[i] + key[i] : bytes[i] - key[i]);
}

inline __attribute__((always_inline)) void SubtractPieceTo(std::uint8_t* __restrict to, const std::uint8_t* __restrict from,
                                                        const std::uint8_t* __restrict key)
{
    for (std::size_t i = 0; i < kPiece; ++i) to[i] = static_cast<std::uint8_t>(from[i] - key[i]);
}

template <bool Add>
inline __attribute__((always_inline)) void Apply(std::uint8_t* bytes, std::size_t count, std::size_t position)
{
    std::size_t k = position % kKeySize;
    for (; count >= kPiece; count -= kPiece, bytes += kPiece) {
        ApplyPiece<Add>(bytes, kLongKey.data() + k);
        k += kPiece;
        if (k >= kKeySize) k -= kKeySize;
    }
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(Add ? bytes[i] + kLongKey[k] : bytes[i] - kLongKey[k]);
        if (++k == kKeySize) k = 0;
    }
}

// Each built twice, for the baseline and for 256-bit vectors, and chosen
// by the processor at load time.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void Add(std::uint8_t* bytes, std::size_t count,
                                                           std::size_t position)
{
    Apply<true>(bytes, count, position);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void Subtract(std::uint8_t* bytes, std::size_t count,
                                                                std::size_t position)
{
    Apply<false>(bytes, count, position);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void SubtractTo(
    std::uint8_t* __restrict to, const std::uint8_t* __restrict from, std::size_t count, std::size_t position)
{
    std::size_t k = position % kKeySize;
    for (; count >= kPiece; count -= kPiece, to += kPiece, from += kPiece) {
        SubtractPieceTo(to, from, kLongKey.data() + k);
        k += kPiece;
        if (k >= kKeySize) k -= kKeySize;
    }
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = static_cast<std::uint8_t>(from[i] - kLongKey[k]);
        if (++k == kKeySize) k = 0;
    }
}

}  // namespace

void UnscrambleCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t count, std::size_t position)
{
    SubtractTo(to, from, count, position);
}

void Scramble(std::uint8_t* bytes, std::size_t count)
{
    Add(bytes, count, 0);
}

void Unscramble(std::uint8_t* bytes, std::size_t count)
{
    Subtract(bytes, count, 0);
}

void Unscramble(std::uint8_t* bytes, std::size_t count, std::size_t position)
{
    Subtract(bytes, count, position);
}
