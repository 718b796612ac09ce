#pragma once
#include <cstdint>

// The program's own generator: 0 to 32767 on every platform, where libc's
// rand is not bounded that way.
constexpr int P_RAND_MAX = 32767;

void PSRand(std::uint32_t seed);
int PRand();
// One draw of PRand as a fraction: 0 to 1, both ends included.
float PRand01();
