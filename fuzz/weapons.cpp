// weapons.dat on arbitrary bytes: the line split, the parameter lists and
// Init of every class the file can name, then a clone of each prototype.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "game/CPWeaponsSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        weapons->ReadRecords(text);
        // Each line once more, as the one record of its name.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            WeaponRecordLine record;
            if (CPWeaponsSystem::SplitLine(std::string(text.substr(start, end - start)), record)) {
                CPPtr<CPWeaponObject> prototype =
                    weapons->CreatePrototype(record.name, record.typeWord, record.parameters);
                if (prototype) prototype->Clone();
            }
            start = end + 1;
        }
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
