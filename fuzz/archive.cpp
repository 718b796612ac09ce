// The archive mount and every read from it, on an archive of arbitrary bytes.
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/CPFileReader.h"
#include "files/CPFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    fuzz::WriteInput("Data/game1.dat", data, size);
    CPFileSystem::Mount();
    std::vector<std::string> keys;
    CPFileSystem::ForEachEntry([&](const std::string& key) { keys.push_back(key); });
    for (const std::string& key : keys) {
        CPFileReader reader(key, false);
        if (FAILED(reader.Load())) continue;
        reader.ReadString();
        reader.ReadInt();
    }
    CPFileSystem::Unmount();
    return 0;
}
