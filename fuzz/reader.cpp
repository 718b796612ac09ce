// The file reader's typed reads on arbitrary bytes: the input's own bytes
// choose the reads, so every mix of sizes and lengths comes up.
#include "FuzzScratch.h"
#include "files/CPFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    fuzz::WriteInput("typed.bin", data, size);
    CPFileReader reader("typed.bin", size > 0 && (data[0] & 1));
    if (FAILED(reader.Load())) return 0;
    std::uint8_t buffer[64];
    while (!reader.IsOverrun()) {
        const std::int32_t op = reader.ReadInt();
        switch (op & 3) {
        case 0: reader.ReadInt(); break;
        case 1: reader.ReadFloat(); break;
        case 2: reader.ReadString(); break;
        default: reader.Read(buffer, static_cast<std::size_t>(op >> 2) % sizeof buffer); break;
        }
    }
    return 0;
}
