// config.cfg parsing on arbitrary bytes, then every setting written out.
#include "FuzzScratch.h"
#include "core/CPSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    fuzz::WriteInput("config.cfg", data, size);
    // The settings object is made once and kept across inputs, but its settings are registered
    // again on every input before the fuzzed file loads.
    static CPSettings* settings = new CPSettings();
    settings->RegisterSettings();
    CPManagedObject::CollectGarbage();
    settings->LoadConfig("config.cfg");
    // Find's result is used unchecked, so each of these keys must be one that RegisterSettings
    // adds.
    for (const char* key : {"screenWidth", "soundVolume", "mouse", "aniso"}) settings->Find(key)->ToString();
    return 0;
}
