// weapons.dat on arbitrary bytes: the line split, the parameter lists and
// Init of every class the file can name, then a clone of each prototype,
// launched in an empty level (inside the weapons system's own Create, so
// that what it creates in turn runs too) and run for a few frames. Models
// are looked for in an empty folder of the target's own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        fuzz::InScratchFolder scratch;
        auto level = std::make_unique<CPLevel>();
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
                const Vector3 at{1, 2, 3}, along{0, 1, 1};
                weapons->Create(record.name, &at, &along, -1, {}, nullptr, false);
            }
            start = end + 1;
        }
        g_frameTime = 0.05f;
        for (int frame = 0; frame < 4; ++frame) weapons->Update();
        g_frameTime = 0;
        g_timeScale = 1;
        weapons->Clear();
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
