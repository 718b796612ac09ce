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

template <bool Add>
void Apply(std::uint8_t* __restrict bytes, std::size_t count)
{
    const std::uint8_t* __restrict key = kKey.data();
    // Whole key lengths at a time, so the inner loop needs no modulo.
    while (count > 0) {
        const std::size_t n = count < kKeySize ? count : kKeySize;
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(Add ? bytes[i] + key[i] : bytes[i] - key[i]);
        bytes += n;
        count -= n;
    }
}

}  // namespace

void Scramble(std::uint8_t* bytes, std::size_t count)
{
    Apply<true>(bytes, count);
}

void Unscramble(std::uint8_t* bytes, std::size_t count)
{
    Apply<false>(bytes, count);
}
