// Data\spots.dat on arbitrary bytes: ground-spot batches and their grids.
#include "ParticleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::RunParticleFiles("spots.dat", data, size);
    return 0;
}
