/*
 * A linear congruential generator on one shared state that every draw advances; PSRand restarts
 * the sequence.
 */
#include "core/CPRandom.h"

namespace {
std::uint32_t g_randState = 1;
}

void PSRand(std::uint32_t seed)
{
    g_randState = seed;
}

int PRand()
{
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7fff);
}

float PRand01()
{
    return static_cast<float>(PRand()) / static_cast<float>(P_RAND_MAX);
}
