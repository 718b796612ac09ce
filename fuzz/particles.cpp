// Data\particles.dat on arbitrary bytes: batches, grids and colour keys.
#include "ParticleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::RunParticleFiles("particles.dat", data, size);
    return 0;
}
