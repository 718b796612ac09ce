// Data\particlesystems.dat on arbitrary bytes: the emitter records that the
// flames then emit from.
#include "ParticleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::RunParticleFiles("particlesystems.dat", data, size);
    return 0;
}
