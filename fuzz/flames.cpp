// Data\flames.dat on arbitrary bytes: flame templates, cloned and run.
#include "ParticleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::RunParticleFiles("flames.dat", data, size);
    return 0;
}
