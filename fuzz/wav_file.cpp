// Feeds arbitrary bytes to the WAV reader as a file in memory, then reads
// its data the way a sound fills its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Sound/CNWavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CNWavFile file;
    if (FAILED(file.OpenMemory(std::vector<std::uint8_t>(data, data + size)))) return 0;
    // A sound's memory goes by what the file holds, never by its header.
    if (file.GetDataSize() > size) std::abort();
    std::uint8_t chunk[4096];
    std::uint32_t read = 0;
    std::uint64_t total = 0;
    do {
        if (FAILED(file.Read(chunk, sizeof(chunk), &read))) break;
        total += read;
    } while (read > 0 && total < file.GetDataSize());
    file.Rewind();
    file.Read(chunk, 16, &read);
    return 0;
}
